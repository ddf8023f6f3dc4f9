// The one place that chooses and builds the engine's platform backends.
#include "startup/backends.h"

#include <cstdio>
#include <cstdlib>

#include "interp/engine.h"
#include "platform/none/no_desktop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/x11/headless_display.h"
#include "platform/x11/x11_desktop.h"
#include "startup/window_ui.h"

namespace tw::startup {

Backends::Backends() = default;
Backends::~Backends() {
  ui.reset();       // the engine's windows close before the display goes
  desktop.reset();  // disconnect before the private server goes
  headless.reset();
}
Backends::Backends(Backends&&) noexcept = default;

namespace {

void NoteWayland() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland)
    std::fputs("tarnwick: this is a Wayland session: X11 applications are reached through XWayland, "
               "native Wayland windows are not\n", stderr);
}

}  // namespace

Backends MakeBackends(const BackendRequest& request) {
  Backends b;
  b.ui = std::make_unique<platform::ConsoleUi>();
  if (!request.simDesktopFile.empty()) {
    std::string error;
    auto sim = platform::sim::SimDesktop::Load(request.simDesktopFile, error);
    if (!sim) {
      b.error = "Simulated desktop " + request.simDesktopFile + ": " + error;
      b.desktop = std::make_unique<platform::NoDesktop>(b.error);
      return b;
    }
    sim->SetActionLog(stdout);  // a dry run shows every desktop action the script takes
    b.desktop = std::move(sim);
    return b;
  }
  std::string displayName;
  if (request.headless) {
    std::string error;
    b.headless = platform::x11::StartHeadlessDisplay(error);
    if (!b.headless) {
      b.error = "--headless: " + error;
      b.desktop = std::make_unique<platform::NoDesktop>("No desktop: " + b.error);
      return b;
    }
    displayName = b.headless->name();
  } else {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
      b.desktop = std::make_unique<platform::NoDesktop>();
      return b;
    }
    displayName = display;
    NoteWayland();
  }
  std::string error;
  b.desktop = platform::x11::OpenX11Desktop(displayName.c_str(), error);
  if (!b.desktop) {
    if (request.headless) b.error = error;
    b.desktop = std::make_unique<platform::NoDesktop>(error);
    return b;
  }
  // The display answers: the engine's boxes become windows there, Qt loading with the first.
  b.ui = std::make_unique<WindowUi>(displayName, ExecutableDir());
  b.displayName = displayName;
  return b;
}

void ConnectStopAndPauseKeys(Engine& engine) {
  (void)engine.desktop().session().GrabStopAndPauseKeys([&engine] { engine.Stop("the stop key"); },
                                                        [&engine] { engine.set_paused(!engine.paused()); });
}

}  // namespace tw::startup
