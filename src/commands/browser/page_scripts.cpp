// The scripts the browser commands run inside a page, and the reading of their answers.
#include "commands/browser/page_scripts.h"

namespace tw::browser {

namespace {

// Marks, in the page's own window, that a click started loading another document; the new
// document comes without the mark.
constexpr const char* kPendingKey = "tarnwick.pendingNavigation";

// Shared head of the element scripts: `list` holds the body's elements with the tag, narrowed
// by the attribute filter.
constexpr const char* kSelectElements = R"JS(
  var body = document.body;
  var found = body ? body.getElementsByTagName(a.tag) : [];
  var list = [];
  for (var i = 0; i < found.length; i++) {
    var el = found[i];
    if (a.filter) {
      var v = el.getAttribute(a.filter.name);
      if ((v === null ? "" : String(v)) !== a.filter.value) continue;
    }
    list.push(el);
  }
)JS";

// Each element adds exactly one entry, so position j in the answer belongs to list[j]. A property
// that throws or is no string, such as innerText on an SVG element, gives an empty text and does
// not end the script.
constexpr const char* kContents = R"JS(
  var out = [];
  for (var j = 0; j < list.length; j++) {
    var text = "";
    try {
      var c = a.kind === "html" ? list[j].innerHTML : a.kind === "outer" ? list[j].outerHTML : list[j].innerText;
      if (typeof c === "string") text = c;
    } catch (e) {}
    out.push(text);
  }
  return out;
)JS";

// Without a filter, index 3 of 5 elements picks list[2], while 0 or 6 gives "notfound"; with a
// filter the index is not used. The navigate listener is attached only around the click and
// ignores same-document moves and downloads. defaultPrevented is read after the click, when the
// page's own handlers have run. An aborted navigation removes the mark again, or the page would
// look as if it were loading for good. The first failing step ends the script, and whatever was
// done to earlier elements stays done.
constexpr const char* kEvent = R"JS(
  var targets = a.filter ? list : (a.index >= 1 && a.index <= list.length ? [list[a.index - 1]] : []);
  if (!targets.length) return { status: "notfound" };
  var key = Symbol.for(a.pendingKey);
  function clickWatchingNavigation(el) {
    var nav = window.navigation, started = null;
    function onNavigate(ev) {
      if (ev.destination && ev.destination.sameDocument) return;
      if (ev.downloadRequest !== null && ev.downloadRequest !== undefined) return;
      started = ev;
    }
    if (nav && nav.addEventListener) nav.addEventListener("navigate", onNavigate);
    try {
      el.click();
    } finally {
      if (nav && nav.removeEventListener) nav.removeEventListener("navigate", onNavigate);
    }
    if (started && !started.defaultPrevented) {
      window[key] = true;
      if (started.signal) started.signal.addEventListener("abort", function () { delete window[key]; });
    }
  }
  for (var t = 0; t < targets.length; t++) {
    var el = targets[t];
    if (a.click) {
      if (typeof el.click !== "function") return { status: "click" };
      try { clickWatchingNavigation(el); } catch (e) { return { status: "click" }; }
    }
    if (a.focus) {
      if (typeof el.focus !== "function") return { status: "focus" };
      try { el.focus(); } catch (e) { return { status: "focus" }; }
    }
    if (a.value !== "") {
      if (!("value" in el)) return { status: "value" };
      try {
        el.value = a.value;
        el.dispatchEvent(new Event("input", { bubbles: true }));
        el.dispatchEvent(new Event("change", { bubbles: true }));
      } catch (e) { return { status: "value" }; }
    }
  }
  return { status: "ok" };
)JS";

// Symbol.for looks the key up in the page's global symbol registry, so this separate script finds
// the mark that the click script set. A document without the mark reports pending as false.
constexpr const char* kLoadState = R"JS(
  return {
    ready: String(document.readyState),
    pending: window[Symbol.for(a.pendingKey)] === true,
    address: String(location.href)
  };
)JS";

// Wraps the body in a strict function called at once, with the JSON argument as its parameter `a`.
// The bodies rely on that name and on being inside a function, since they use return.
std::string Apply(const std::string& body, const nlohmann::json& argument) {
  return "(function (a) {\"use strict\";" + body + "})(" + ScriptArgument(argument) + ")";
}

nlohmann::json FilterArgument(const std::optional<AttributeFilter>& filter) {
  // Becomes JSON null, which the scripts' test of a.filter takes as no filter.
  if (!filter) return nullptr;
  return {{"name", filter->name}, {"value", filter->value}};
}

}  // namespace

ContentKind ContentKindOf(const std::string& code) {
  if (code == "H") return ContentKind::InnerHtml;
  if (code == "O") return ContentKind::OuterHtml;
  return ContentKind::InnerText;
}

AttributeFilter ParseAttributeFilter(const std::string& text) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return {text, ""};
  // Later "=" signs stay in the value: "data-x=a=b" gives the name "data-x" and the value "a=b".
  return {text.substr(0, eq), text.substr(eq + 1)};
}

std::string ScriptArgument(const nlohmann::json& value) {
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string TagContentsScript(const std::string& tag, ContentKind kind, const std::optional<AttributeFilter>& filter) {
  // These words have to match the ones kContents compares with; it reads anything but "html" and
  // "outer" as inner text.
  const char* kindName = kind == ContentKind::InnerHtml ? "html" : kind == ContentKind::OuterHtml ? "outer" : "text";
  const nlohmann::json argument = {{"tag", tag}, {"kind", kindName}, {"filter", FilterArgument(filter)}};
  // kSelectElements has to come first, as it declares the `list` that the second part walks
  // through.
  return Apply(std::string(kSelectElements) + kContents, argument);
}

std::string TagEventScript(const std::string& tag, int64_t index, const std::optional<AttributeFilter>& filter,
                           const TagEvent& event) {
  // The keys are the fields the script reads from `a`. LoadStateScript has to pass the same
  // pendingKey, or it would not see the mark left by a click.
  const nlohmann::json argument = {{"tag", tag},           {"index", index},
                                   {"filter", FilterArgument(filter)},
                                   {"click", event.click}, {"focus", event.focus},
                                   {"value", event.value}, {"pendingKey", kPendingKey}};
  return Apply(std::string(kSelectElements) + kEvent, argument);
}

std::string LoadStateScript() { return Apply(kLoadState, {{"pendingKey", kPendingKey}}); }

std::string TextField(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return {};
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Whatever cannot be read counts as still loading: no object, or a "pending" that is missing or no
// boolean. In the last test, a complete "about:blank" is loading when the list shows another
// address, and loaded when the list shows "about:blank" too.
bool PageIsLoading(const nlohmann::json& state, const std::string& targetUrl) {
  if (!state.is_object()) return true;
  auto pending = state.find("pending");
  if (pending == state.end() || !pending->is_boolean() || pending->get<bool>()) return true;
  if (TextField(state, "ready") != "complete") return true;
  return TextField(state, "address") == "about:blank" && targetUrl != "about:blank";
}

std::optional<nlohmann::json> EvaluatedValue(const nlohmann::json& answer, std::string& error) {
  if (!answer.is_object()) {
    error = "the page gave no answer";
    return std::nullopt;
  }
  // Looked at before "result", because an answer to a script that threw can carry both.
  auto exception = answer.find("exceptionDetails");
  if (exception != answer.end()) {
    error = "the page's script failed";
    std::string why;
    if (exception->is_object()) {
      auto thrown = exception->find("exception");
      // The thrown object's description, such as "TypeError: ..." with its stack, says more than
      // the general "text", which serves only when there is no description.
      if (thrown != exception->end()) why = TextField(*thrown, "description");
    }
    if (why.empty()) why = TextField(*exception, "text");
    if (!why.empty()) error += ": " + why;
    return std::nullopt;
  }
  auto result = answer.find("result");
  // A script that returns undefined gives a result object without "value", which ends here as an
  // error; a returned null has a "value" and passes.
  if (result == answer.end() || !result->is_object() || !result->contains("value")) {
    error = "the page gave no value";
    return std::nullopt;
  }
  return (*result)["value"];
}

std::optional<std::vector<std::string>> ContentTexts(const nlohmann::json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::string> texts;
  texts.reserve(value.size());
  // An entry that is no text still takes its place, so the texts keep the positions of their
  // elements.
  for (const nlohmann::json& item : value) texts.push_back(item.is_string() ? item.get<std::string>() : std::string());
  return texts;
}

}  // namespace tw::browser
