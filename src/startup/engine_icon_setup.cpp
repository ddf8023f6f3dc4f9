// The engine's own tray icon for a run.
#include "startup/engine_icon_setup.h"

#include "commands/dialogs/engine_icon.h"
#include "platform/x11/x11_tray_probe.h"

namespace tw::startup {

void SetUpEngineIcon(const Backends& backends, const Switches& switches, std::string picture) {
  dialogs::EngineIconOptions o;
  // An empty display name keeps the icon off whatever the switches say.
  o.show = !switches.noTrayIcon && !backends.displayName.empty();
  o.hint = switches.trayHint;
  o.picture = std::move(picture);
  // The callback holds its own copy of the name, so it stays usable after this function returns
  // and `backends` is gone.
  const std::string display = backends.displayName;
  o.trayPresent = [display] { return platform::x11::XEmbedTrayPresent(display); };
  dialogs::ConfigureEngineIcon(std::move(o));
}

}  // namespace tw::startup
