// Whole-file reads and writes.
#include "startup/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tw::startup {

IoStatus IoStatus::FromErrno(std::string_view what, std::string_view path) {
  IoStatus s;
  s.error.append(what).append(" ").append(path).append(": ").append(std::strerror(errno));
  return s;
}

namespace {

// Closes a descriptor on every path out of a function.
class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }
  // Closes now and reports a failed close (a delayed write error).
  bool Close() {
    int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
  }

 private:
  int m_fd;
};

}  // namespace

IoStatus ReadFileBytes(const std::string& path, std::string& bytes) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return IoStatus::FromErrno("Cannot open", path);
  struct stat st {};
  std::string data;
  if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    data.reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoStatus::FromErrno("Cannot read", path);
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  bytes = std::move(data);
  return {};
}

IoStatus WriteAll(int fd, std::string_view bytes, std::string_view pathForErrors) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoStatus::FromErrno("Cannot write", pathForErrors);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

IoStatus WriteFileBytes(const std::string& path, std::string_view bytes, mode_t mode) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (fd.get() < 0) return IoStatus::FromErrno("Cannot create", path);
  if (IoStatus s = WriteAll(fd.get(), bytes, path); !s.ok()) return s;
  if (!fd.Close()) return IoStatus::FromErrno("Cannot write", path);
  return {};
}

}  // namespace tw::startup
