// The event watcher's process snapshot.
#include "commands/events/process_snapshot.h"

namespace tw::events {

void ProcessSnapshot::RefreshIfOld() {
  Clock::time_point now = Clock::now();
  if (m_valid && now - m_taken < kRefresh) return;
  m_processes = ListProcesses();
  m_taken = now;
  m_valid = true;
}

bool ProcessSnapshot::AnyMatches(std::string_view name) {
  RefreshIfOld();
  for (const ProcessInfo& p : m_processes)
    if (ProcessMatches(p, name)) return true;
  return false;
}

}  // namespace tw::events
