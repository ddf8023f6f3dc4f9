// Every X header the X11 backend uses, included in one place: Xlib defines `Status` and `None`
// as macros, which would rename the platform's Status type and Failure::None, so both macros are
// taken back after the last of them (X code writes kXNone). Files of this backend include this
// header instead of any X header.
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#undef Status
#undef None

inline constexpr unsigned long kXNone = 0L;
