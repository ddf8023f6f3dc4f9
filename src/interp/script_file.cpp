// Reading script files within their limits.
#include "interp/script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "interp/script_limits.h"
#include "interp/text.h"

namespace tw {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

// Reads at most `limit` + 1 bytes so that a file past the limit is seen as such without
// reading all of it.
ScriptFileError ReadBounded(const std::string& path, size_t limit, std::string& bytes) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is refused below.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return ScriptFileError::CannotRead;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return ScriptFileError::CannotRead;
  if (static_cast<unsigned long long>(st.st_size) > limit) return ScriptFileError::TooLarge;
  // Read straight into the text (no buffer on the stack, which nested runs share).
  const size_t chunk = 65536;
  size_t have = 0;
  bytes.clear();
  bytes.reserve(static_cast<size_t>(st.st_size) + 1);
  while (true) {
    bytes.resize(have + chunk);
    ssize_t n = ::read(fd.get(), bytes.data() + have, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ScriptFileError::CannotRead;
    if (n == 0) break;
    have += static_cast<size_t>(n);
    if (have > limit) return ScriptFileError::TooLarge;
  }
  bytes.resize(have);
  return ScriptFileError::None;
}

std::string Size(size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

std::string ScriptFileLoad::Message(const std::string& path) const {
  std::string text = "Error Attempting to open : " + path;
  if (error == ScriptFileError::TooLarge) text += " (a script file holds at most " + Size(kMaxScriptFileBytes) + ")";
  if (error == ScriptFileError::LineTooLong)
    text += " (line " + std::to_string(line) + " is longer than " + Size(kMaxScriptLineBytes) + ")";
  return text;
}

long FirstLongLine(const std::string& text, size_t limit) {
  long number = 1;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\r' && c != '\n') continue;
    if (i - start > limit) return number;
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
    ++number;
  }
  return text.size() - start > limit ? number : 0;
}

ScriptFileLoad LoadScriptFile(const std::string& path, std::vector<std::string>& lines) {
  ScriptFileLoad r;
  std::string bytes;
  r.error = ReadBounded(path, kMaxScriptFileBytes, bytes);
  if (!r.ok()) return r;
  std::string text = DecodeTextFile(bytes);
  std::string().swap(bytes);
  r.line = FirstLongLine(text, kMaxScriptLineBytes);
  if (r.line != 0) {
    r.error = ScriptFileError::LineTooLong;
    return r;
  }
  lines = SplitLines(text);
  return r;
}

}  // namespace tw
