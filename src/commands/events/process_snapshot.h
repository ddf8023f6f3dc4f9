// The running processes as the event watcher sees them. A full read of /proc costs a few
// system calls per process, too much for every tick: the snapshot lists the process numbers
// (one directory read) at most every kRefresh, reads the processes it has not seen and those
// still young enough to replace their program (a fork is followed by an exec), and reads every
// process again every kFullRefresh.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string_view>
#include <unordered_map>

#include "commands/processes/process_list.h"

namespace tw::events {

class ProcessSnapshot {
 public:
  using Clock = std::chrono::steady_clock;
  // How old the list may be. A process that starts or ends is seen at most this late, which a
  // script cannot tell from the moment a watcher thread would have looked.
  static constexpr std::chrono::milliseconds kRefresh{100};
  // How long after it appears a process is read again at each refresh.
  static constexpr std::chrono::milliseconds kYoung{1000};
  // Every process is read again this often (a process may replace its program at any age).
  static constexpr std::chrono::milliseconds kFullRefresh{2000};

  // True when a running process matches `name` (file name or full path, without case); ended
  // processes waiting for their parent do not count.
  bool AnyMatches(std::string_view name);
  // When the list will be read again.
  Clock::time_point NextRefresh() const { return m_taken + kRefresh; }

 private:
  void RefreshIfOld();
  struct Known {
    ProcessInfo info;
    Clock::time_point firstSeen;
    bool seen = false;  // in the latest directory read
  };
  std::unordered_map<pid_t, Known> m_known;
  Clock::time_point m_taken{};
  Clock::time_point m_fullRead{};
  bool m_valid = false;
};

}  // namespace tw::events
