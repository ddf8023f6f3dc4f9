// The real X11 desktop: Xlib with XTest, XKB, XInput 2, XFixes, XRes and the window manager's
// EWMH properties.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop.h"

namespace tw::platform::x11 {

// Connects to the X server `displayName` (nullptr: $DISPLAY); nullptr with `error` set (for
// people: which display, and why) when it cannot.
std::unique_ptr<Desktop> OpenX11Desktop(const char* displayName, std::string& error);

}  // namespace tw::platform::x11
