// The browser's list of page targets (its "/json" answer) and the choice of the page a script names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::browser {

struct PageTarget {
  std::string id;   // only letters, digits, '-', '_' and '.': it becomes part of a request path
  std::string url;
};

// The page targets of a "/json" answer, in the browser's order; other kinds of target (workers,
// frames, extensions) and entries without a usable id are left out. Nothing when the text is not
// a JSON array.
std::optional<std::vector<PageTarget>> ParseTargetList(std::string_view body);

// The first page whose URL contains `urlText`, letters compared without regard to case;
// nullptr when none does.
const PageTarget* FirstPageWithUrl(const std::vector<PageTarget>& pages, std::string_view urlText);

}  // namespace tw::browser
