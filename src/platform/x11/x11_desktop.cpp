// The real X11 desktop.
#include "platform/x11/x11_desktop.h"

namespace tw::platform::x11 {

// FIXME: the X11 backend itself.
std::unique_ptr<Desktop> OpenX11Desktop(const char* displayName, std::string& error) {
  error = "No desktop: the X11 backend is not built yet";
  return nullptr;
}

}  // namespace tw::platform::x11
