// The engine's synthetic devices: the XTest keyboard and pointer of the core master devices.
#pragma once

#include "platform/x11/x11_xlib.h"

namespace tw::platform::x11 {

// The XInput device id of the XTest slave keyboard or pointer attached to the core master
// devices; 0 when the server has none (no XInput 2).
int XTestDeviceId(Display* display, bool keyboard);

}  // namespace tw::platform::x11
