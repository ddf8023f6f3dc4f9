// GetFocusedObject: the handle of the control that has the keyboard focus.
#include <unistd.h>

#include "commands/controls/control_list.h"
#include "commands/controls/controls_family.h"
#include "commands/desktop_ready.h"
#include "interp/engine.h"

namespace tw::controls {

void GetFocusedObject(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  platform::Desktop& desktop = e.desktop();
  const platform::WindowHandle front = desktop.windows().Foreground();
  // The engine's own windows are left alone: the variable keeps its value.
  if (front != 0) {
    auto proc = desktop.windows().Process(front);
    if (proc.ok() && proc.value.pid == static_cast<uint32_t>(getpid())) return;
  }
  auto focused = desktop.accessibility().Focused();
  LogNotes(e);
  e.PutVariable(params, std::to_string(focused.ok() ? focused.value : 0));
}

}  // namespace tw::controls
