// The windows part of the X11 backend (EWMH, ICCCM, XRes). Handles are client window ids;
// rectangles are the outer frames, decorations included.
#pragma once

#include <memory>

#include "platform/windows.h"
#include "platform/x11/x11_connection.h"

namespace tw::platform::x11 {

std::unique_ptr<Windows> MakeWindows(Connection& connection);

}  // namespace tw::platform::x11
