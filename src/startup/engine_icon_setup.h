// The engine's own tray icon for a run: shown on a display unless -NOSYSTRAY says otherwise.
#pragma once

#include <string>

#include "startup/backends.h"
#include "startup/switches.h"

namespace tw::startup {

// `picture`: the bytes of the packaged icon file, empty for the engine's own drawing.
void SetUpEngineIcon(const Backends& backends, const Switches& switches, std::string picture);

}  // namespace tw::startup
