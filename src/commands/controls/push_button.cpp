// PushButton and MouseOver: a control found by its caption in a window found by title.
#include <optional>

#include "commands/controls/control_list.h"
#include "commands/controls/controls_family.h"
#include "commands/desktop_ready.h"
#include "commands/windows/window_lookup.h"
#include "interp/engine.h"
#include "interp/param_split.h"

namespace tw::controls {

namespace {

// The control of the window (title mode only) whose text is the caption; nothing when the window
// or the control is missing.
std::optional<AccessibleInfo> ControlByCaption(Engine& e, const std::string& params) {
  std::vector<std::string> f = SplitPositional(params, 2);
  const std::string window = e.GetVariable(f[0]);
  const std::string caption = e.GetVariable(f.size() > 1 ? f[1] : std::string());
  windows::WindowLookup w = windows::LookUpWindowByTitle(e, window);
  if (!w.present || w.handle == 0) return std::nullopt;
  std::vector<AccessibleInfo> controls = ControlsBelow(e, w.handle, platform::kFieldControlText);
  const AccessibleInfo* c = FindByCaption(controls, caption);
  if (!c) return std::nullopt;
  return *c;
}

}  // namespace

void vrPushButton(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  if (std::optional<AccessibleInfo> c = ControlByCaption(e, params)) PressControl(e, *c);
  LogNotes(e);
}

void vrMouseOver(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  std::optional<AccessibleInfo> c = ControlByCaption(e, params);
  if (!c) return;
  auto r = e.desktop().accessibility().Extents(c->handle);
  if (!r.ok()) return;
  const platform::Rect& rect = r.value;
  ReportIfFailed(e, e.desktop().pointer().MoveTo(rect.left + rect.width() / 2, rect.top + rect.height() / 2));
}

}  // namespace tw::controls
