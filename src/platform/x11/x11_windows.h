// The window and session parts of the X11 backend (EWMH, ICCCM, XRes, the screen saver).
#pragma once

#include <memory>

#include "platform/session.h"
#include "platform/windows.h"
#include "platform/x11/x11_connection.h"

namespace tw::platform::x11 {

std::unique_ptr<Windows> MakeWindows(Connection& connection);

}  // namespace tw::platform::x11
