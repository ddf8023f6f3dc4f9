// The one place that chooses and builds the engine's platform backends: the desktop being
// automated and the engine's own boxes.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop.h"
#include "platform/ui.h"

namespace tw::platform::x11 {
class HeadlessDisplay;
}

namespace tw {
class Engine;
}

namespace tw::startup {

struct BackendRequest {
  std::string simDesktopFile;  // --sim-desktop FILE: the simulated desktop described there
  bool headless = false;       // --headless: a private virtual X server for this run
};

struct Backends {
  std::unique_ptr<platform::x11::HeadlessDisplay> headless;  // outlives the desktop on it
  std::unique_ptr<platform::Desktop> desktop;
  std::unique_ptr<platform::Ui> ui;
  std::string error;  // set when a backend that was asked for explicitly cannot be built
  std::string displayName;  // the X display of the desktop and the engine's windows; empty: none
  Backends();
  ~Backends();
  Backends(Backends&&) noexcept;
};

// The simulated desktop when a file is given; a private X server when asked for; the X11
// desktop when DISPLAY is set and reachable; otherwise the "none" desktop, which says why in
// every desktop command. The boxes are windows on the X display, the console otherwise. A Wayland session is noted once on standard error.
Backends MakeBackends(const BackendRequest& request);

// Grabs the stop key (Shift+Esc: stop the script) and the pause key (Pause: pause or resume)
// on the engine's desktop; a desktop that cannot grab them leaves them off.
void ConnectStopAndPauseKeys(Engine& engine);

}  // namespace tw::startup
