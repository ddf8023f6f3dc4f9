// The desktop the engine automates, one interface per concern. Backends: x11 (the real X11
// desktop), sim (a simulated desktop for tests and dry runs) and none (no display: every call
// says so). startup/backends.cpp is the one place that chooses and builds them.
#pragma once

#include <string>

#include "platform/accessibility.h"
#include "platform/clipboard.h"
#include "platform/keyboard.h"
#include "platform/pointer.h"
#include "platform/screen.h"
#include "platform/session.h"
#include "platform/status.h"
#include "platform/windows.h"

namespace tw::platform {

class Desktop {
 public:
  virtual ~Desktop() = default;
  // Ok when there is a desktop to act on; otherwise the reason, which desktop commands report.
  virtual Status Availability() const = 0;
  bool Available() const { return Availability().ok(); }
  virtual Keyboard& keyboard() = 0;
  virtual Pointer& pointer() = 0;
  virtual Windows& windows() = 0;
  virtual Session& session() = 0;
  virtual Screen& screen() = 0;
  virtual Clipboard& clipboard() = 0;
  // The controls inside windows (accessible objects).
  virtual Accessibility& accessibility() = 0;
};

}  // namespace tw::platform
