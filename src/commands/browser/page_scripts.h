// The scripts the browser commands run inside a page, and the reading of their answers. A script
// is a fixed function applied to one JSON argument, so no text of a user's script can become
// code in the page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tw::browser {

enum class ContentKind { InnerText, InnerHtml, OuterHtml };

// "H" inner HTML, "O" outer HTML, anything else inner text (exact upper-case letters).
ContentKind ContentKindOf(const std::string& code);

// Elements whose attribute `name` holds exactly `value` (a missing attribute reads as empty).
struct AttributeFilter {
  std::string name, value;
};

// "name=value" split at its first "="; without one, the whole text names the attribute and the
// value is empty.
AttributeFilter ParseAttributeFilter(const std::string& text);

// The elements of the page's body with the tag, in document order, narrowed by the filter: the
// contents of each, as an array of texts.
std::string TagContentsScript(const std::string& tag, ContentKind kind, const std::optional<AttributeFilter>& filter);

// What a tag event does to each element it selects, in this order.
struct TagEvent {
  bool click = false;
  bool focus = false;
  std::string value;  // written into the element's value when not empty
};

// Selects the element at a 1-based `index` of the body's elements with the tag, or (with a
// filter) every element that matches; applies the event. The answer is an object whose "status"
// is "ok", "notfound", "click", "focus" or "value" (the step that failed).
std::string TagEventScript(const std::string& tag, int64_t index, const std::optional<AttributeFilter>& filter,
                           const TagEvent& event);

// The page's loading state: {"ready": document.readyState, "pending": a navigation that a click
// started has not replaced the document yet, "address": the document's URL}.
std::string LoadStateScript();

// Whether a LoadStateScript answer says the page is still loading. `targetUrl` is the page's
// address in the browser's list: a new page shows it while its first document is still the
// empty one it starts with.
bool PageIsLoading(const nlohmann::json& state, const std::string& targetUrl);

// The argument text as placed into the scripts above: JSON with every character outside ASCII
// escaped, invalid UTF-8 replaced.
std::string ScriptArgument(const nlohmann::json& value);

// The text under `key` of a JSON object; empty when there is none.
std::string TextField(const nlohmann::json& object, const char* key);

// The value of a Runtime.evaluate answer; on an exception in the page, nothing, and `error`
// says why.
std::optional<nlohmann::json> EvaluatedValue(const nlohmann::json& answer, std::string& error);

// The texts of a TagContentsScript value; entries that are not texts read as empty.
std::optional<std::vector<std::string>> ContentTexts(const nlohmann::json& value);

}  // namespace tw::browser
