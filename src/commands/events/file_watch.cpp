// Pattern searches for the file kinds of the event watcher, kept current through inotify.
#include "commands/events/file_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "commands/files/files_match.h"
#include "interp/engine.h"

namespace tw::events {

namespace {

// Answers whether a pattern finds an entry from a cache that inotify invalidates. Exists() first
// calls Drain(), which empties the whole cache on any notification, then looks the pattern up; on
// a miss it watches the folder, searches and keeps the answer. The events listed concern names, so
// writes to a file's content leave the answers standing.
constexpr uint32_t kFolderChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                    IN_MOVE_SELF | IN_ONLYDIR;

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "/a/b/" -> "/a/b"; "/a" -> "/"; "/" -> "".
std::string ParentOf(const std::string& folder) {
  // The empty result ends the upward walk in WatchFolderOf().
  if (folder == "/") return std::string();
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  size_t slash = f.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : f.substr(0, slash);
}

}  // namespace

FileWatch::FileWatch() { m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }

FileWatch::~FileWatch() {
  if (m_fd >= 0) close(m_fd);
}

void FileWatch::Drain() {
  if (m_fd < 0) return;
  // The cast below needs this alignment; 4096 bytes hold at least one event with the longest name.
  alignas(inotify_event) char buf[4096];
  bool changed = false;
  while (true) {
    ssize_t n = read(m_fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // With IN_NONBLOCK an empty queue gives EAGAIN, which ends the loop here.
    if (n <= 0) break;
    changed = true;
    for (ssize_t at = 0; at < n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
      if (ev->mask & IN_IGNORED) {
        // The folder went away (or was replaced): its watch ended with it.
        for (auto it = m_watches.begin(); it != m_watches.end(); ++it)
          if (it->second == ev->wd) {
            m_watches.erase(it);
            break;
          }
      }
      // Events vary in size: a 16-byte header plus len bytes of padded name, so len 32 moves on by
      // 48.
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
    }
  }
  if (changed) m_answers.clear();
}

bool FileWatch::WatchFolderOf(const std::string& absolutePattern) {
  if (m_fd < 0) return false;
  std::string folder = files::SplitSpec(absolutePattern).folder;
  if (folder.empty()) folder = "/";
  while (!folder.empty() && !IsFolder(folder)) folder = ParentOf(folder);
  if (folder.empty()) return false;
  if (m_watches.count(folder)) return true;
  int wd = inotify_add_watch(m_fd, folder.c_str(), kFolderChanges);
  if (wd < 0) return false;
  m_watches.emplace(folder, wd);
  return true;
}

bool FileWatch::Exists(std::string_view pattern) {
  std::string key(pattern);
  if (key.empty()) return false;
  // The key includes the working directory, so "a.txt" asked from /w and from /v keeps two
  // answers.
  if (key.front() != '/') key = WorkingDirectory() + "/" + key;
  Drain();
  if (auto it = m_answers.find(key); it != m_answers.end()) return it->second;
  // The watch comes first, so a change during the search is reported afterwards.
  bool watched = WatchFolderOf(key);
  files::DirEntry entry;
  bool found = files::FindFirst(key, entry);
  if (watched) {
    m_answers.emplace(std::move(key), found);
  } else {
    // Without a watch nothing would drop a kept answer, so none is stored and the next call
    // searches again.
    m_polling = true;
    m_nextPoll = Clock::now() + kUnwatchedRefresh;
  }
  return found;
}

}  // namespace tw::events
