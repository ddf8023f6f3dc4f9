// The desktop check of the window commands.
#include "commands/windows/desktop_required.h"

#include "interp/engine.h"

namespace tw::windows {

bool DesktopReady(Engine& e) {
  platform::Status available = e.desktop().Availability();
  if (available.ok()) return true;
  e.PerformError(available.message);
  return false;
}

}  // namespace tw::windows
