// The parts of the screen family and the workers they share.
#pragma once

#include <cstdint>
#include <functional>

#include "interp/handler_registry.h"
#include "platform/screen.h"

namespace tw {
class Engine;
}

namespace tw::screen {

void RegisterImageHandlers(HandlerRegistry& r);  // image_commands.cpp: FIP, FI2, WSI, CPB, SCP, GSR
void RegisterPixelHandlers(HandlerRegistry& r);  // pixel_commands.cpp: GPC, WPC, GRC, WRC, WCC

enum class ScreenWaitEnd { Reached, TimedOut, Stopped };

// Tests a state of the screen, then blocks until something may have drawn inside `area` (a
// screen watch: XDamage on X11) and tests again, until the state holds, `limitMs` (when above 0)
// has passed, or the script stops or ends. `test` receives whether the area may have changed
// since its last call (always true on the first); when not, it may answer as before. Without
// change notices (a server lacking them) the area counts as changed every 10 ms. Used by WSI,
// WPC and WRC.
ScreenWaitEnd WaitOnScreen(Engine& e, const platform::Rect& area, int64_t limitMs,
                           const std::function<bool(bool areaChanged)>& test);

}  // namespace tw::screen
