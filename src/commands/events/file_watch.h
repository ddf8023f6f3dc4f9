// Whether a file pattern finds an entry, for FILE_EXISTS and FILE_NOTEXISTS: answers are kept
// until inotify reports a change in the folder a pattern searches (or, while that folder does not
// exist, in its nearest existing ancestor), so ticks cost one non-blocking read.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tw::events {

class FileWatch {
 public:
  using Clock = std::chrono::steady_clock;
  // Folders that cannot be watched (inotify refused) are searched again at most this often.
  static constexpr std::chrono::milliseconds kUnwatchedRefresh{50};

  FileWatch();
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // True when a pattern search (wildcards "*" and "?", entries of any kind, folders included)
  // finds an entry. A relative pattern is searched from the working directory.
  bool Exists(std::string_view pattern);
  // The descriptor that becomes readable when a watched folder changes (-1 without inotify).
  int fd() const { return m_fd; }
  // Whether a pattern is searched on a timer because its folder could not be watched; the time
  // of its next search.
  void NewTick() { m_polling = false; }
  bool Polling() const { return m_polling; }
  Clock::time_point NextPoll() const { return m_nextPoll; }

 private:
  // Reads every pending notification; any change drops every kept answer.
  void Drain();
  // Watches the folder `pattern` searches, or its nearest existing ancestor; false when it cannot.
  bool WatchFolderOf(const std::string& absolutePattern);

  int m_fd = -1;
  std::unordered_map<std::string, int> m_watches;  // folder -> watch descriptor
  std::unordered_map<std::string, bool> m_answers;  // absolute pattern -> found
  bool m_polling = false;
  Clock::time_point m_nextPoll{};
};

}  // namespace tw::events
