// The controls part of the X11 backend: accessible objects through AT-SPI (libatspi), found
// inside the top-level X windows that the windows part lists.
#pragma once

#include <memory>

#include "platform/accessibility.h"

namespace tw::platform::x11 {

// Nothing is asked of the accessibility bus until the first call, so scripts without controls
// never start it.
std::unique_ptr<Accessibility> MakeAccessibility(Windows& windows);

}  // namespace tw::platform::x11
