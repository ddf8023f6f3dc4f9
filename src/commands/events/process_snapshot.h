// The running processes as the event watcher sees them: one snapshot, read again only when it is
// older than the watcher's refresh interval, so a tick per line stays cheap.
#pragma once

#include <chrono>
#include <string_view>
#include <vector>

#include "commands/processes/process_list.h"

namespace tw::events {

class ProcessSnapshot {
 public:
  using Clock = std::chrono::steady_clock;
  // How old a snapshot may be. A process that starts or ends is seen at most this late, which no
  // script can tell from the moment the watcher's own thread would have looked.
  static constexpr std::chrono::milliseconds kRefresh{50};

  // True when a process of the snapshot matches `name` (file name or full path, without case).
  bool AnyMatches(std::string_view name);
  // When the snapshot will be read again (the epoch when it has never been read).
  Clock::time_point NextRefresh() const { return m_taken + kRefresh; }
  bool Taken() const { return m_valid; }

 private:
  void RefreshIfOld();
  std::vector<ProcessInfo> m_processes;
  Clock::time_point m_taken{};
  bool m_valid = false;
};

}  // namespace tw::events
