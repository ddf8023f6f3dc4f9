// The keyboard and pointer parts of the X11 backend (XTest, XKB, XInput 2, XFixes).
#pragma once

#include <functional>
#include <memory>

#include "platform/keyboard.h"
#include "platform/pointer.h"
#include "platform/x11/x11_connection.h"

namespace tw::platform::x11 {

std::unique_ptr<Keyboard> MakeKeyboard(Connection& connection);
std::unique_ptr<Pointer> MakePointer(Connection& connection);
// Grabs Shift+Esc and Pause on the root window (every Num Lock / Caps Lock combination); the
// handlers run from the connection's Pump(). Also while input is blocked.
Status GrabStopAndPauseKeys(Connection& connection, std::function<void()> onStop, std::function<void()> onPause);

}  // namespace tw::platform::x11
