// The workers under the tree, list, toolbar and menu commands: finding a control of a window by
// its role and number, reading a tree's or a list's rows, comparing item texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/accessibility.h"

namespace tw {
class Engine;
}

namespace tw::controls {

// The `instance`-th (counting from 0) accessible object of `window`, in walk order, whose role
// name begins with `roleText` and that is a control rather than a part of one (cells, rows, items
// and headers do not count); 0 when there is none (no such window, a program without
// accessible objects, an instance out of range).
platform::AccessibleHandle NthControlOfRole(Engine& e, platform::WindowHandle window, std::string_view roleText,
                                            int instance);

// The text a row shows in one cell: the cell's name, else its text, else the first child's that
// is not blank (toolkits group an icon and a label in one cell). Empty when nothing reads.
std::string CellText(platform::Accessibility& a, platform::AccessibleHandle cell);

// The texts of a tree's rows in display order: the rows a person can reach by scrolling, each
// below its parent, the rows of collapsed branches left out. A table-shaped tree gives its first
// column; otherwise the items are walked, descending only into expanded ones.
std::vector<std::string> DisplayedTreeRows(Engine& e, platform::AccessibleHandle tree);

// The texts of `column` (from 0) of every row of a list, by row index; a row whose cell cannot be
// read gives no text (std::nullopt), so it never matches. A list without columns has only
// column 0: its items.
std::vector<std::optional<std::string>> ListColumnTexts(Engine& e, platform::AccessibleHandle list, int column);

// The item text matches the search text: equal, or (partial) beginning with it; without
// `withCase` both are compared in upper case.
bool ItemTextMatches(std::string_view item, std::string_view search, bool partial, bool withCase);

}  // namespace tw::controls
