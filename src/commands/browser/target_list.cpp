// The browser's list of page targets and the choice of the page a script names.
#include "commands/browser/target_list.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "commands/browser/bounded_json.h"
#include "interp/text.h"

namespace tw::browser {

namespace {

// DevToolsSession::Open appends the id to "/devtools/page/", where a "/", "?" or space would
// change the request. The loop variable is unsigned because isalnum is undefined for negative
// values.
bool SafeId(const std::string& id) {
  if (id.empty() || id.size() > 128) return false;
  for (unsigned char c : id)
    if (!(std::isalnum(c) || c == '-' || c == '_' || c == '.')) return false;
  // Both pass the character test but mean a directory step in a path.
  return id != "." && id != "..";
}

}  // namespace

std::optional<std::vector<PageTarget>> ParseTargetList(std::string_view body) {
  bool tooDeep = false;
  const nlohmann::json list = ParseBoundedJson(body, tooDeep);
  if (tooDeep || list.is_discarded() || !list.is_array()) return std::nullopt;
  std::vector<PageTarget> pages;
  for (const nlohmann::json& entry : list) {
    // An unusable entry is skipped by itself and the rest of the list still counts; an empty list
    // is a valid answer without pages.
    if (!entry.is_object()) continue;
    auto type = entry.find("type");
    auto id = entry.find("id");
    auto url = entry.find("url");
    if (type == entry.end() || !type->is_string() || *type != "page") continue;
    if (id == entry.end() || !id->is_string() || url == entry.end() || !url->is_string()) continue;
    PageTarget page{id->get<std::string>(), url->get<std::string>()};
    if (SafeId(page.id)) pages.push_back(std::move(page));
  }
  return pages;
}

// An empty `urlText` matches the first page. The pointer refers into `pages`, so it is valid only
// while that vector lives unchanged.
const PageTarget* FirstPageWithUrl(const std::vector<PageTarget>& pages, std::string_view urlText) {
  const std::string wanted = LowerAscii(urlText);
  for (const PageTarget& page : pages)
    if (LowerAscii(page.url).find(wanted) != std::string::npos) return &page;
  return nullptr;
}

}  // namespace tw::browser
