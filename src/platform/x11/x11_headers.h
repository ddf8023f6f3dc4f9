// Every Xlib header the X11 backend uses, included once, with the Xlib macros removed that would
// rewrite the platform layer's own names (Status, Session::DisableScreenSaver). Include this, never an X header
// directly: a header included after the #undef would not compile.
#pragma once

// The platform layer's names first: Xlib's macros (None, Status) would rewrite them.
#include "platform/desktop.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <xcb/xcb.h>

#undef Status
#undef DisableScreenSaver
