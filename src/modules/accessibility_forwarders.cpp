// The engine's side of controls: loads libtarnwick_accessibility.so when a script first asks
// for a control.
#include "modules/accessibility_api.h"
#include "modules/module_loader.h"
#include "platform/none/no_accessibility.h"
#include "platform/x11/x11_accessibility.h"

namespace tw::platform::x11 {

std::unique_ptr<Accessibility> MakeAccessibility(Windows& windows) {
  std::string error;
  auto api = static_cast<const modules::AccessibilityApi*>(
      modules::LoadModule("accessibility", sizeof(modules::AccessibilityApi), error));
  if (!api)
    return std::make_unique<NoAccessibility>(
        Status::Fail(Failure::Unsupported, "controls cannot be reached here: " + error));
  return std::unique_ptr<Accessibility>(api->make(windows));
}

}  // namespace tw::platform::x11
