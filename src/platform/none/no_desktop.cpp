// No desktop: every call says why nothing can be done.
#include "platform/none/no_desktop.h"

#include <poll.h>

#include <vector>

namespace tw::platform {

NoDesktop::NoDesktop(std::string reason) : m_reason(std::move(reason)) {}

Status NoDesktop::Availability() const { return Fail(); }

void NoDesktop::WaitForEvents(int timeoutMs, std::span<const int> alsoReadable) {
  if (timeoutMs <= 0) return;
  std::vector<pollfd> fds;
  for (int fd : alsoReadable) fds.push_back({fd, POLLIN, 0});
  poll(fds.data(), fds.size(), timeoutMs);  // a signal (Ctrl+C) ends it early
}

}  // namespace tw::platform
