// Every X header the X11 backend uses, included in one place. Xlib defines `Status`, `None` and
// `DisableScreenSaver` as macros, which would rename the platform's Status type, Failure::None
// and Session::DisableScreenSaver, so the platform's names come first and the macros are taken
// back after the last X header (X code writes kXNone). Files of this backend include this header
// instead of any X header.
#pragma once

#include "platform/desktop.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#undef Status
#undef None
#undef DisableScreenSaver

inline constexpr unsigned long kXNone = 0L;
