// Startup reads and writes with failures as box texts.
#include "startup/file_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tw::startup {

// Call this straight after the failing system call, since another call in between may change
// errno.
IoStatus IoStatus::FromErrno(std::string_view what, std::string_view path) {
  IoStatus s;
  s.error.append(what).append(" ").append(path).append(": ").append(std::strerror(errno));
  return s;
}

IoStatus IoStatus::From(std::string_view what, std::string_view path, const fileio::IoResult& result) {
  // A good result leaves the error empty, so callers can pass a result on without testing it
  // first.
  IoStatus s;
  if (!result.ok()) s.error.append(what).append(" ").append(path).append(": ").append(result.Reason());
  return s;
}

IoStatus ReadFileBytes(const std::string& path, std::string& bytes, uint64_t limit) {
  fileio::ReadResult r = fileio::ReadWholeFile(path, limit);
  // `bytes` is replaced only on success; a failed read keeps the caller's old content.
  if (!r.ok()) return IoStatus::From("Cannot read", path, r);
  bytes = std::move(r.bytes);
  return {};
}

IoStatus WriteAll(int fd, std::string_view bytes, std::string_view pathForErrors) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      // An interrupted call wrote nothing, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return IoStatus::FromErrno("Cannot write", pathForErrors);
    }
    // After a short write of 4 out of 10 bytes the loop goes on with the last 6.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

}  // namespace tw::startup
