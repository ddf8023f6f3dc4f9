// The event watcher's process snapshot.
#include "commands/events/process_snapshot.h"

namespace tw::events {

// Keeps processes in a map by pid and answers name queries from it. AnyMatches() refreshes the map
// first; a refresh clears the seen marks, sets them again for pids still listed, and erases the
// rest.
void ProcessSnapshot::RefreshIfOld() {
  const Clock::time_point now = Clock::now();
  if (m_valid && now - m_taken < kRefresh) return;
  const bool full = !m_valid || now - m_fullRead >= kFullRefresh;
  for (auto& [pid, known] : m_known) known.seen = false;
  ForEachPid([&](pid_t pid) {
    auto it = m_known.find(pid);
    const bool fresh = it == m_known.end();
    // A pid first seen at 0 ms is read again at 900 ms, but from 1000 ms on only by full
    // refreshes.
    if (fresh || full || now - it->second.firstSeen < kYoung) {
      std::optional<ProcessInfo> info = ReadProcess(pid);
      if (!info) {
        if (!fresh) m_known.erase(it);
        return;
      }
      if (fresh) it = m_known.emplace(pid, Known{std::move(*info), now}).first;
      else it->second.info = std::move(*info);
    }
    it->second.seen = true;
  });
  std::erase_if(m_known, [](const auto& entry) { return !entry.second.seen; });
  m_taken = now;
  if (full) m_fullRead = now;
  m_valid = true;
}

bool ProcessSnapshot::AnyMatches(std::string_view name) {
  RefreshIfOld();
  for (const auto& [pid, known] : m_known)
    if (ProcessMatches(known.info, name) && !IsZombie(pid)) return true;
  return false;
}

}  // namespace tw::events
