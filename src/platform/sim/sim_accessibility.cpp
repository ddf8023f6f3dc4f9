// The simulated desktop's controls: none.
#include "platform/sim/sim_accessibility.h"

namespace tw::platform::sim {

// An existing window gives success with an empty list, an unknown one a failure, so callers can
// tell the two apart.
Result<std::vector<AccessibleInfo>> SimAccessibility::Walk(WindowHandle window, uint32_t, const StopCheck&) {
  if (!m_windows.Exists(window)) {
    return Result<std::vector<AccessibleInfo>>::Fail(Failure::NoSuchWindow, "No window " + std::to_string(window));
  }
  return Result<std::vector<AccessibleInfo>>::Of({});
}

}  // namespace tw::platform::sim
