// How desktop commands of every family report that the desktop cannot act: no desktop, or a
// platform call that failed.
#pragma once

#include "platform/status.h"

namespace tw {

class Engine;

// True when there is a desktop to act on; otherwise reports the desktop's reason through
// PerformError ("No desktop: DISPLAY is not set") and returns false. Every desktop command asks
// this first and does nothing else when it is false.
bool DesktopReady(Engine& e);

// True when `status` is ok; otherwise reports its message through PerformError.
bool ReportIfFailed(Engine& e, const platform::Status& status);

}  // namespace tw
