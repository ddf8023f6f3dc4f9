// A private virtual X server with a window manager.
#include "platform/x11/headless_display.h"

namespace tw::platform::x11 {

// FIXME: start Xvfb and the window manager.
std::unique_ptr<HeadlessDisplay> StartHeadlessDisplay(std::string& error) {
  error = "--headless is not built yet";
  return nullptr;
}

}  // namespace tw::platform::x11
