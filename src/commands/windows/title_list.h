// The title list window searches walk: which windows a window type covers, in which order, and
// the part of each title that takes part in matching.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/windows.h"

namespace tw::windows {

// Titles take part in matching with at most this many characters (code points).
inline constexpr size_t kMatchedTitleChars = 254;

struct ListedWindow {
  platform::WindowHandle handle = 0;
  std::string title;  // at most kMatchedTitleChars characters, never empty
};

// The first kMatchedTitleChars code points of a UTF-8 title (bytes that are not UTF-8 count
// one each).
std::string MatchedTitle(std::string_view title);

// The windows a search with window type `children` covers, in search order: top-level windows
// front to back, each followed (children above 0) by its descendants in walk order.
//   0: top-level windows with a title;  1: those and every descendant with a title;
//   2: the visible ones of both;        3 and more: only visible descendants.
// A descendant counts as visible only when its ancestors are, as on the screen. Windows whose
// title is empty are never listed. A desktop that cannot list its windows gives an empty list.
std::vector<ListedWindow> TitleList(platform::Windows& windows, int children);

}  // namespace tw::windows
