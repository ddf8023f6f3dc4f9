// The controls library (libtarnwick_accessibility.so): other programs' controls through AT-SPI.
#pragma once

#include "platform/accessibility.h"

namespace tw::modules {

struct AccessibilityApi {
  // platform::x11::MakeAccessibility; the engine deletes the object it gives.
  platform::Accessibility* (*make)(platform::Windows& windows);
};

}  // namespace tw::modules
