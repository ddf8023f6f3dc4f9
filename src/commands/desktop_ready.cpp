// Reporting that the desktop cannot act.
#include "commands/desktop_ready.h"

#include "interp/engine.h"

namespace tw {

bool DesktopReady(Engine& e) {
  platform::Status s = e.desktop().Availability();
  if (s.ok()) return true;
  e.PerformError(s.message);
  return false;
}

bool ReportIfFailed(Engine& e, const platform::Status& status) {
  if (status.ok()) return true;
  e.PerformError(status.message);
  return false;
}

}  // namespace tw
