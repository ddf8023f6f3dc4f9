// Finding controls by role and number, reading rows of trees and lists, comparing item texts.
#include "commands/controls/item_lookup.h"

#include "commands/strings_dates/text_case.h"
#include "interp/engine.h"
#include "platform/desktop.h"

namespace tw::controls {

namespace {

using platform::AccessibleHandle;
using platform::AccessibleInfo;

// Finds a control by role and number, reads the rows of trees and lists as texts, and compares
// such texts with a search text. A handle from NthControlOfRole can be passed to DisplayedTreeRows
// or ListColumnTexts. Both read through the table interface when the object offers it, and
// otherwise go through its item children. Backend failures come back as zero, empty or absent
// values.
bool Blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Items of a tree that offers no table: children whose role names an item or a row.
bool IsItem(const AccessibleInfo& info) {
  return info.role.find("item") != std::string::npos || info.role.find("row") != std::string::npos;
}

std::string ItemText(const AccessibleInfo& info) { return info.name.empty() ? info.text : info.name; }

// Depth first over the items below `parent`, into expanded items only; at most `limit` rows, so
// an application that reports a cycle cannot keep the walk going.
void WalkItems(Engine& e, platform::Accessibility& a, AccessibleHandle parent, std::vector<std::string>& rows,
               size_t limit) {
  platform::Result<std::vector<AccessibleInfo>> children = a.Children(parent, platform::kFieldText);
  if (!children.ok()) return;
  for (const AccessibleInfo& child : children.value) {
    // All levels of the recursion share the rows vector, so the limit counts the whole walk and
    // not one branch.
    if (e.StopRequested() || rows.size() >= limit) return;
    // A child that is no item is passed over together with everything below it.
    if (!IsItem(child)) continue;
    rows.push_back(ItemText(child));
    // Only a row that can expand and is not expanded counts as collapsed; one that lacks the
    // expandable state is still descended into.
    const bool collapsed = child.Has(platform::kStateExpandable) && !child.Has(platform::kStateExpanded);
    if (!collapsed && child.childCount > 0) WalkItems(e, a, child.handle, rows, limit);
  }
}

constexpr size_t kMaxWalkedRows = 1'000'000;

// Cells, rows, items and headers are parts of a control, not controls: "table" names tables, not
// their cells, and "tree" trees, not their items.
bool IsPartOfControl(std::string_view role) {
  // The leading blank makes these match as last words: "table cell" and "tree item" are parts,
  // "table" is not.
  for (std::string_view part : {" cell", " item", " row", " header"}) {
    if (role.size() >= part.size() && role.substr(role.size() - part.size()) == part) return true;
  }
  return false;
}

}  // namespace

AccessibleHandle NthControlOfRole(Engine& e, platform::WindowHandle window, std::string_view roleText, int instance) {
  if (instance < 0 || window == 0) return 0;
  platform::Result<std::vector<AccessibleInfo>> all =
      e.desktop().accessibility().Walk(window, 0, [&e] { return e.StopRequested(); });
  if (!all.ok()) return 0;
  int count = 0;
  for (const AccessibleInfo& info : all.value) {
    // The role is compared as a case-sensitive prefix, so "tree" also accepts "tree table", and an
    // empty role text accepts any control.
    if (info.role.compare(0, roleText.size(), roleText) != 0 || IsPartOfControl(info.role)) continue;
    if (count++ == instance) return info.handle;
  }
  return 0;
}

std::string CellText(platform::Accessibility& a, AccessibleHandle cell) {
  platform::Result<AccessibleInfo> info = a.Describe(cell, platform::kFieldText);
  if (!info.ok()) return {};
  if (!Blank(info.value.name)) return info.value.name;
  if (!Blank(info.value.text)) return info.value.text;
  // A childless cell whose name and text are blank returns those blanks as they stand, the name
  // first.
  if (info.value.childCount == 0) return info.value.name.empty() ? info.value.text : info.value.name;
  platform::Result<std::vector<AccessibleInfo>> children = a.Children(cell, platform::kFieldText);
  if (!children.ok()) return {};
  for (const AccessibleInfo& child : children.value) {
    std::string text = ItemText(child);
    if (!Blank(text)) return text;
  }
  return {};
}

std::vector<std::string> DisplayedTreeRows(Engine& e, AccessibleHandle tree) {
  platform::Accessibility& a = e.desktop().accessibility();
  std::vector<std::string> rows;
  platform::Result<AccessibleInfo> info = a.Describe(tree, 0);
  if (!info.ok()) return rows;
  if (info.value.Offers(platform::kIfaceTable)) {
    // Toolkits list only the rows whose ancestors are expanded, in display order.
    platform::Result<platform::TableShape> shape = a.TableSize(tree);
    if (!shape.ok() || shape.value.columns < 1) return rows;
    for (int row = 0; row < shape.value.rows && !e.StopRequested(); ++row) {
      platform::Result<AccessibleHandle> cell = a.TableCellAt(tree, row, 0);
      // An unreadable cell still adds an empty row, so positions in the result stay equal to the
      // table's row numbers.
      rows.push_back(cell.ok() ? CellText(a, cell.value) : std::string());
    }
    return rows;
  }
  WalkItems(e, a, tree, rows, kMaxWalkedRows);
  return rows;
}

std::vector<std::optional<std::string>> ListColumnTexts(Engine& e, AccessibleHandle list, int column) {
  platform::Accessibility& a = e.desktop().accessibility();
  std::vector<std::optional<std::string>> rows;
  if (column < 0) return rows;
  platform::Result<AccessibleInfo> info = a.Describe(list, 0);
  if (!info.ok()) return rows;
  if (info.value.Offers(platform::kIfaceTable)) {
    platform::Result<platform::TableShape> shape = a.TableSize(list);
    if (!shape.ok()) return rows;
    for (int row = 0; row < shape.value.rows && !e.StopRequested(); ++row) {
      // A column past the end still gives one entry per row: 3 rows, 2 columns and column 2 yield
      // three absent texts.
      if (column >= shape.value.columns) {
        rows.emplace_back();
        continue;
      }
      platform::Result<AccessibleHandle> cell = a.TableCellAt(list, row, column);
      if (cell.ok()) {
        rows.emplace_back(CellText(a, cell.value));
      } else {
        rows.emplace_back();
      }
    }
    return rows;
  }
  platform::Result<std::vector<AccessibleInfo>> children = a.Children(list, platform::kFieldText);
  if (!children.ok()) return rows;
  for (const AccessibleInfo& child : children.value) {
    if (!IsItem(child)) continue;
    if (column == 0) {
      rows.emplace_back(ItemText(child));
    } else {
      // Items have no further columns, but the absent entry keeps the row count the same as for
      // column 0.
      rows.emplace_back();
    }
  }
  return rows;
}

bool ItemTextMatches(std::string_view item, std::string_view search, bool partial, bool withCase) {
  // Declared outside the block because the views are pointed at these strings and read after it.
  std::string upperItem, upperSearch;
  if (!withCase) {
    upperItem = UpperText(item);
    upperSearch = UpperText(search);
    item = upperItem;
    search = upperSearch;
  }
  // An item shorter than the search text fails, as compare clips to the item's length. An empty
  // search text matches any item here, but only an empty item in the full comparison.
  if (partial) return item.compare(0, search.size(), search) == 0;
  return item == search;
}

}  // namespace tw::controls
