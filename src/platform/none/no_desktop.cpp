// No desktop: every call says why nothing can be done.
#include "platform/none/no_desktop.h"

#include <poll.h>

namespace tw::platform {

NoDesktop::NoDesktop(std::string reason) : m_reason(std::move(reason)) {}

Status NoDesktop::Availability() const { return Fail(); }

void NoDesktop::WaitForEvents(int timeoutMs) {
  if (timeoutMs > 0) poll(nullptr, 0, timeoutMs);  // a signal (Ctrl+C) ends it early
}

}  // namespace tw::platform
