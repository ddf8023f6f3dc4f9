// The event watcher's process snapshot.
#include "commands/events/process_snapshot.h"

#include <dirent.h>

#include <memory>

namespace tw::events {

namespace {

bool PidOfName(const char* text, pid_t& pid) {
  if (*text < '1' || *text > '9') return false;
  long v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    if (v > 0x7fffffffL) return false;
  }
  pid = static_cast<pid_t>(v);
  return true;
}

}  // namespace

void ProcessSnapshot::RefreshIfOld() {
  const Clock::time_point now = Clock::now();
  if (m_valid && now - m_taken < kRefresh) return;
  const bool full = !m_valid || now - m_fullRead >= kFullRefresh;
  for (auto& [pid, known] : m_known) known.seen = false;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc"), ::closedir);
  if (dir) {
    while (dirent* ent = ::readdir(dir.get())) {
      pid_t pid;
      if (!PidOfName(ent->d_name, pid)) continue;
      auto it = m_known.find(pid);
      const bool fresh = it == m_known.end();
      if (fresh || full || now - it->second.firstSeen < kYoung) {
        std::optional<ProcessInfo> info = ReadProcess(pid);
        if (!info) {
          if (!fresh) m_known.erase(it);
          continue;
        }
        if (fresh) it = m_known.emplace(pid, Known{std::move(*info), now}).first;
        else it->second.info = std::move(*info);
      }
      it->second.seen = true;
    }
  }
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
