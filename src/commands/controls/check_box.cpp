// GetCheckBox and SetCheckBox: a check box (any control with a checked state) by its caption.
#include <optional>

#include "commands/controls/control_list.h"
#include "commands/controls/controls_family.h"
#include "commands/desktop_ready.h"
#include "commands/windows/window_lookup.h"
#include "interp/engine.h"
#include "interp/param_split.h"
#include "interp/text.h"

namespace tw::controls {

namespace {

struct CheckBoxParams {
  std::string window;  // resolved
  std::string caption;  // resolved
  std::string last;     // the variable name (as written) or the value (resolved)
};

// The text after the first comma is resolved as a whole and split again at its first comma.
CheckBoxParams ReadParams(Engine& e, const std::string& params, bool resolveLast) {
  std::vector<std::string> f = SplitPositional(params, 2);
  CheckBoxParams p;
  p.window = e.GetVariable(f[0]);
  std::vector<std::string> rest = SplitPositional(e.GetVariable(f.size() > 1 ? f[1] : std::string()), 2);
  p.caption = e.GetVariable(rest[0]);
  p.last = rest.size() > 1 ? rest[1] : std::string();
  if (resolveLast) p.last = e.GetVariable(p.last);
  return p;
}

// The control by caption in the window (or below the handle in handle mode).
std::optional<AccessibleInfo> FindCheckBox(Engine& e, const CheckBoxParams& p) {
  windows::WindowLookup w = windows::LookUpWindow(e, p.window);
  if (!w.present || w.handle == 0) return std::nullopt;
  std::vector<AccessibleInfo> controls = ControlsBelow(e, w.handle, platform::kFieldControlText);
  const AccessibleInfo* c = FindByCaption(controls, p.caption);
  if (!c) return std::nullopt;
  return *c;
}

// 0 unchecked, 1 checked (or a toggle held in), 2 neither.
int CheckState(uint32_t states) {
  if (states & platform::kStateIndeterminate) return 2;
  if (states & (platform::kStateChecked | platform::kStatePressed)) return 1;
  return 0;
}

}  // namespace

void vrGetCheckBoxVal(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  CheckBoxParams p = ReadParams(e, params, false);
  std::optional<AccessibleInfo> c = FindCheckBox(e, p);
  e.PutVariable(p.last, std::to_string(c ? CheckState(c->states) : -1));
}

void vrSetCheckBoxVal(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  CheckBoxParams p = ReadParams(e, params, true);
  std::optional<AccessibleInfo> c = FindCheckBox(e, p);
  if (!c) return;
  const int wanted = UpperAscii(p.last) == "TRUE" ? 1 : 0;
  int state = CheckState(c->states);
  // A box with a third state may need a second press to get past it.
  for (int presses = 0; presses < 2 && state != wanted; ++presses) {
    if (!PressControl(e, *c)) break;
    auto now = e.desktop().accessibility().Describe(c->handle, 0);
    if (!now.ok()) break;
    state = CheckState(now.value.states);
  }
  LogNotes(e);
}

}  // namespace tw::controls
