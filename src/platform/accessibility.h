// Controls inside other programs' windows: the accessible objects their toolkits expose, walked,
// read and acted on. Backends: x11 (AT-SPI through libatspi), sim (the child windows of the
// description), none. The language's rules (class words, captions, instance numbers, sentinels)
// live above, in commands/controls/, over what a backend returns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "platform/windows.h"

namespace tw::platform {

// An accessible object's handle: a decimal number the backend gives the object the first time it
// meets it, the same for as long as the object lives, never given to another object during the
// engine's life. Handles start at kFirstAccessibleHandle, above every X window id (X ids stay
// below 2^29), so a script can tell the two apart; both fit the language's 32-bit numbers.
// 0 names nothing.
using AccessibleHandle = uint64_t;
inline constexpr AccessibleHandle kFirstAccessibleHandle = 1'000'000'001;
inline bool IsAccessibleHandle(uint64_t n) { return n >= kFirstAccessibleHandle; }

// States an object can be in (bits of AccessibleInfo::states).
enum AccessibleState : uint32_t {
  kStateEnabled = 1u << 0,      // sensitive: takes input
  kStateVisible = 1u << 1,      // meant to be seen (may be scrolled away)
  kStateShowing = 1u << 2,      // on the screen now
  kStateFocusable = 1u << 3,
  kStateFocused = 1u << 4,
  kStateCheckable = 1u << 5,
  kStateChecked = 1u << 6,
  kStateIndeterminate = 1u << 7,  // a check box neither checked nor unchecked
  kStatePressed = 1u << 8,        // a toggle button held in
  kStateSelectable = 1u << 9,
  kStateSelected = 1u << 10,
  kStateExpandable = 1u << 11,
  kStateExpanded = 1u << 12,
  kStateCollapsed = 1u << 13,
  kStateEditable = 1u << 14,
  kStateMultiLine = 1u << 15,
  kStateActive = 1u << 16,   // the active window or frame
  kStateDefunct = 1u << 17,  // the object has gone (its application says so)
};

// Interfaces an object offers (bits of AccessibleInfo::interfaces).
enum AccessibleInterface : uint32_t {
  kIfaceAction = 1u << 0,        // named actions ("click", "press", "toggle", "activate" ...)
  kIfaceComponent = 1u << 1,     // extents on the screen, grabbing the focus
  kIfaceText = 1u << 2,          // readable text, caret, character extents
  kIfaceEditableText = 1u << 3,  // replaceable text
  kIfaceSelection = 1u << 4,     // a container whose children can be selected
  kIfaceTable = 1u << 5,         // rows and columns of cells
  kIfaceTableCell = 1u << 6,     // a cell that knows its row and column
  kIfaceValue = 1u << 7,         // a number (sliders, spin buttons)
};

// What a walk reads besides handle, parent, depth, index, role, name, states, interfaces and
// child count (which every walk gives). Each extra costs the application one more answer per
// object, so a walk asks only for what its command needs.
enum AccessibleField : uint32_t {
  kFieldText = 1u << 0,     // AccessibleInfo::text
  kFieldExtents = 1u << 1,  // AccessibleInfo::extents
  kFieldActions = 1u << 2,  // AccessibleInfo::actions
  // AccessibleInfo::text only where a control's text needs it: objects with editable text, and
  // objects without a name (a walk of named labels then costs no text at all).
  kFieldControlText = 1u << 3,
};

struct AccessibleInfo {
  AccessibleHandle handle = 0;
  AccessibleHandle parent = 0;  // 0 for the objects directly below the window
  int depth = 0;                // 1 for the objects directly below the window, 2 below them ...
  int indexInParent = 0;        // 0-based position among its parent's children
  std::string role;             // the role name as AT-SPI spells it: "push button", "text" ...
  std::string name;             // the accessible name (a button's caption), UTF-8
  std::string text;             // the whole text of the text interface; empty without one (kFieldText)
  Rect extents;                 // the object's rectangle in screen pixels (kFieldExtents); empty when unknown
  uint32_t states = 0;          // AccessibleState bits
  uint32_t interfaces = 0;      // AccessibleInterface bits
  int childCount = 0;
  std::vector<std::string> actions;  // the action interface's names, in its order (kFieldActions)

  bool Has(AccessibleState s) const { return (states & s) != 0; }
  bool Offers(AccessibleInterface i) const { return (interfaces & i) != 0; }
};

// Row and column of a table cell, both 0-based.
struct CellPosition {
  int row = 0, column = 0;
};
struct TableShape {
  int rows = 0, columns = 0;
};

// Asked between the answers of a long walk; true ends the walk early (the engine's stop request).
using StopCheck = std::function<bool()>;

// Every call that takes a handle fails with Failure::NoSuchObject when the handle names no object
// (never given out, or its object has gone), and with Failure::Unsupported when the object lacks
// the interface the call needs. No call blocks longer than the backend's answer time-out (about a
// second); an application that does not answer within it fails the call with SystemError, and the
// backend adds a note (TakeNotes) naming the application.
class Accessibility {
 public:
  virtual ~Accessibility() = default;

  // Every accessible object inside the top-level window `window`, in walk order: depth first,
  // each object followed by its own descendants, children in their index order (the window's own
  // frame object is not listed). An empty list when the window's program exposes no accessible
  // objects (plain X programs, accessibility off); NoSuchWindow when the window does not exist.
  // `fields` are AccessibleField bits. A `stop` that answers true ends the walk with what it has.
  virtual Result<std::vector<AccessibleInfo>> Walk(WindowHandle window, uint32_t fields, const StopCheck& stop = {}) = 0;
  // One object, with the fields asked for (depth and parent as a walk from its window gives them;
  // depth 0 when unknown).
  virtual Result<AccessibleInfo> Describe(AccessibleHandle object, uint32_t fields) = 0;
  // The direct children of an object, in index order (depth relative to the object: 1).
  virtual Result<std::vector<AccessibleInfo>> Children(AccessibleHandle object, uint32_t fields) = 0;
  // The top-level window an object belongs to (0 when the application does not say).
  virtual Result<WindowHandle> WindowOf(AccessibleHandle object) = 0;
  // The object that has the keyboard focus, 0 when none can be found (no accessible application
  // has the focus).
  virtual Result<AccessibleHandle> Focused() = 0;

  // Action interface: the names in the object's order, and doing one by name (case-insensitive).
  virtual Result<std::vector<std::string>> Actions(AccessibleHandle object) = 0;
  virtual Status DoAction(AccessibleHandle object, std::string_view actionName) = 0;

  // Component interface: the rectangle on the screen, and giving the object the keyboard focus.
  virtual Result<Rect> Extents(AccessibleHandle object) = 0;
  virtual Status GrabFocus(AccessibleHandle object) = 0;

  // Text interface: the whole text, the caret's character offset (-1 when the object has no
  // caret), the number of characters and one character's rectangle on the screen.
  virtual Result<std::string> Text(AccessibleHandle object) = 0;
  virtual Result<int> CaretOffset(AccessibleHandle object) = 0;
  virtual Result<int> CharacterCount(AccessibleHandle object) = 0;
  virtual Result<Rect> CharacterExtents(AccessibleHandle object, int offset) = 0;
  // Editable-text interface: replaces the whole text.
  virtual Status SetText(AccessibleHandle object, std::string_view text) = 0;

  // Selection interface of a container (lists, trees, tabs, menus): selects or deselects its
  // child at 0-based `childIndex`, asks whether that child is selected.
  virtual Status SelectChild(AccessibleHandle container, int childIndex) = 0;
  virtual Status DeselectChild(AccessibleHandle container, int childIndex) = 0;
  virtual Result<bool> IsChildSelected(AccessibleHandle container, int childIndex) = 0;

  // Expands (true) or collapses a tree row or an expander, through its action; Unsupported when
  // it has no action that does so. The state is read from kStateExpanded / kStateExpandable.
  virtual Status SetExpanded(AccessibleHandle object, bool expanded) = 0;

  // Table interface: the table's size, the cell at (row, column), and a cell's own position in
  // its table (TableCell interface, or the table's answer for the cell's index).
  virtual Result<TableShape> TableSize(AccessibleHandle table) = 0;
  virtual Result<AccessibleHandle> TableCellAt(AccessibleHandle table, int row, int column) = 0;
  virtual Result<CellPosition> CellPositionOf(AccessibleHandle cell) = 0;

  // Notes for the log gathered since the last call (applications that did not answer,
  // accessibility turned on for the session), oldest first.
  virtual std::vector<std::string> TakeNotes() { return {}; }
};

}  // namespace tw::platform
