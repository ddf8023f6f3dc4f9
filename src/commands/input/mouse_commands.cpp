// Handlers of the mouse commands: moving the pointer, the buttons, reading the pointer.
#include <climits>
#include <optional>
#include <string>
#include <string_view>

#include "commands/desktop_ready.h"
#include "commands/input/input_family.h"
#include "interp/engine.h"
#include "interp/variable_store.h"

namespace tw::input {

namespace {

using platform::MouseButton;
using platform::Status;

constexpr const char* kInvalidMouseMove = "Invalid Numeric Value for MouseMove command.";

// The engine's strict integer conversion: leading blanks and a sign allowed, nothing after the
// digits, the value within 32 bits.
std::optional<int> StrictInt(std::string_view text) {
  std::optional<WholeNumber> n = ParseWholeNumber(text);
  if (!n) return std::nullopt;
  const uint64_t limit = n->negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  if (n->magnitude > limit) return std::nullopt;
  return static_cast<int>(n->negative ? -static_cast<int64_t>(n->magnitude) : static_cast<int64_t>(n->magnitude));
}

// MouseMove>x,y and MouseMoveRel>x,y. The parameter splits at its last comma, so any earlier
// comma belongs to x (which then is no number). Relative positions count from the top-left
// corner of the foreground window's frame.
void vrMouseMove(Engine& e, const std::string& params, bool relative) {
  if (!DesktopReady(e)) return;
  std::string xText = params, yText;
  if (size_t comma = params.rfind(','); comma != std::string::npos) {
    xText = e.GetVariable(params.substr(0, comma));
    yText = e.GetVariable(params.substr(comma + 1));
  }
  std::optional<int> x = StrictInt(xText), y = StrictInt(yText);
  if (!x || !y) {
    e.PerformError(kInvalidMouseMove);
    return;
  }
  if (relative) {
    platform::Windows& w = e.desktop().windows();
    platform::Result<platform::Rect> frame = w.Frame(w.Foreground());
    if (!ReportIfFailed(e, frame.status)) return;
    *x += frame.value.left;
    *y += frame.value.top;
  }
  ReportIfFailed(e, e.desktop().pointer().MoveTo(*x, *y));
}

void vrMouseMoveAbs(Engine& e, const std::string& params) { vrMouseMove(e, params, false); }
void vrMouseMoveRel(Engine& e, const std::string& params) { vrMouseMove(e, params, true); }

// Presses and releases `button` `clicks` times in a row, with no pause between the events.
void Click(Engine& e, MouseButton button, int clicks) {
  if (!DesktopReady(e)) return;
  e.ProcessMessages();
  platform::Pointer& p = e.desktop().pointer();
  for (int i = 0; i < clicks; ++i) {
    if (!ReportIfFailed(e, p.Button(button, true))) return;
    if (!ReportIfFailed(e, p.Button(button, false))) return;
  }
}

// The physical button that gives a primary (`primary` true) or secondary click: with the
// person's buttons swapped, the primary button is the physical right one.
MouseButton Logical(Engine& e, bool primary) {
  const bool primaryIsLeft = !e.mouseButtonsSwapped;
  return primary == primaryIsLeft ? MouseButton::Left : MouseButton::Right;
}

// LClick / RClick / MClick / LDblClick / RDblClick / MDblClick (no parameters)
void vrLClick(Engine& e, const std::string&) { Click(e, Logical(e, true), 1); }
void vrRClick(Engine& e, const std::string&) { Click(e, Logical(e, false), 1); }
void vrMClick(Engine& e, const std::string&) { Click(e, MouseButton::Middle, 1); }
void vrLDblClick(Engine& e, const std::string&) { Click(e, Logical(e, true), 2); }
void vrRDblClick(Engine& e, const std::string&) { Click(e, Logical(e, false), 2); }
void vrMDblClick(Engine& e, const std::string&) { Click(e, MouseButton::Middle, 2); }

// One event of a physical button, whatever the swap.
void PhysicalButton(Engine& e, MouseButton button, bool down) {
  if (!DesktopReady(e)) return;
  e.ProcessMessages();
  ReportIfFailed(e, e.desktop().pointer().Button(button, down));
}

// LDown / LUp / RDown / RUp / MDown / MUp (no parameters)
void vrLDown(Engine& e, const std::string&) { PhysicalButton(e, MouseButton::Left, true); }
void vrLUp(Engine& e, const std::string&) { PhysicalButton(e, MouseButton::Left, false); }
void vrRDown(Engine& e, const std::string&) { PhysicalButton(e, MouseButton::Right, true); }
void vrRUp(Engine& e, const std::string&) { PhysicalButton(e, MouseButton::Right, false); }
void vrMDown(Engine& e, const std::string&) { PhysicalButton(e, MouseButton::Middle, true); }
void vrMUp(Engine& e, const std::string&) { PhysicalButton(e, MouseButton::Middle, false); }

// GetCursorPos>x variable,y variable[,cursor variable]
// Names are taken as written. The cursor variable receives the cursor's name, "crUnknown" when
// the cursor cannot be read.
void vrGetCursorPos(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  const size_t first = params.find(',');
  const std::string xName = params.substr(0, first);
  std::string yName = first == std::string::npos ? std::string() : params.substr(first + 1);
  std::string cursorName;
  bool withCursor = false;
  if (size_t second = yName.find(','); second != std::string::npos) {
    cursorName = yName.substr(second + 1);
    yName.resize(second);
    withCursor = true;
  }
  platform::Pointer& p = e.desktop().pointer();
  platform::Result<platform::Point> pos = p.Position();
  if (!ReportIfFailed(e, pos.status)) return;
  if (withCursor) {
    platform::Result<std::string> cursor = p.CursorName();
    e.PutVariable(cursorName, cursor.ok() ? cursor.value : "crUnknown");
  }
  e.PutVariable(xName, std::to_string(pos.value.x));
  e.PutVariable(yName, std::to_string(pos.value.y));
}

}  // namespace

void RegisterMouseHandlers(HandlerRegistry& r) {
  static const HandlerDef defs[] = {
      {"vrMouseMoveAbs", vrMouseMoveAbs}, {"vrMouseMoveRel", vrMouseMoveRel},
      {"vrLClick", vrLClick},             {"vrRClick", vrRClick},
      {"vrMClick", vrMClick},             {"vrLDblClick", vrLDblClick},
      {"vrRDblClick", vrRDblClick},       {"vrMDblClick", vrMDblClick},
      {"vrLDown", vrLDown},               {"vrLUp", vrLUp},
      {"vrRDown", vrRDown},               {"vrRup", vrRUp},
      {"vrMDown", vrMDown},               {"vrMup", vrMUp},
      {"vrGetCursorPos", vrGetCursorPos},
  };
  r.Add(defs);
}

}  // namespace tw::input
