// libtarnwick_accessibility.so: the AT-SPI controls backend behind its table.
#include "modules/accessibility_api.h"
#include "modules/module_side_host.h"
#include "platform/x11/x11_accessibility.h"

namespace tw::modules {

namespace {

platform::Accessibility* Make(platform::Windows& windows) { return platform::x11::MakeAccessibility(windows).release(); }

const AccessibilityApi kAccessibility{&Make};

}  // namespace

TARNWICK_MODULE_ENTRY(AccessibilityApi, kAccessibility)

}  // namespace tw::modules
