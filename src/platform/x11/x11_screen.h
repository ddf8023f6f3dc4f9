// The screen part of the X11 backend: captures of the root window (MIT-SHM, else XGetImage) and
// notice of drawing through XDamage.
#pragma once

#include <memory>

#include "platform/screen.h"
#include "platform/x11/x11_connection.h"

namespace tw::platform::x11 {

std::unique_ptr<Screen> MakeScreen(Connection& connection);

}  // namespace tw::platform::x11
