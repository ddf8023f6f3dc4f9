// A private virtual X server with a window manager, for scripts run where there is no desktop
// (CI, servers): started on a free display number and ended with this object.
#pragma once

#include <memory>
#include <string>

namespace tw::platform::x11 {

class HeadlessDisplay {
 public:
  virtual ~HeadlessDisplay() = default;  // ends the window manager and the server
  // The display name to connect to (":N").
  virtual const std::string& name() const = 0;
};

// Starts Xvfb and a window manager; nullptr with `error` set (naming a missing package) when it
// cannot.
std::unique_ptr<HeadlessDisplay> StartHeadlessDisplay(std::string& error);

}  // namespace tw::platform::x11
