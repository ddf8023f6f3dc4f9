// Bounded whole-file reading.
#include "fileio/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tw::fileio {

ReadResult ReadWholeFile(const std::string& path, uint64_t limit, FileKinds kinds) {
  ReadResult r;
  // O_NONBLOCK: opening a pipe must not wait for a writer before its kind is known.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    static_cast<IoResult&>(r) = IoResult::FromErrno(errno);
    return r;
  }
  auto fail = [&](IoResult failure) {
    ::close(fd);
    static_cast<IoResult&>(r) = failure;
    r.bytes.clear();
    return r;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(IoResult::FromErrno(errno));
  if (S_ISDIR(st.st_mode)) return fail(IoResult::Of(IoFailure::IsFolder));
  const bool regular = S_ISREG(st.st_mode);
  if (!regular && kinds == FileKinds::RegularOnly) return fail(IoResult::Of(IoFailure::NotRegular));
  if (regular && static_cast<uint64_t>(st.st_size) > limit) return fail(IoResult::Of(IoFailure::TooLarge));
  if (!regular) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (regular && st.st_size > 0) r.bytes.reserve(static_cast<size_t>(st.st_size));

  char buf[1 << 16];
  for (;;) {
    // Never ask for more than one byte past the limit: that byte is enough to know it is crossed.
    uint64_t left = limit - r.bytes.size();
    size_t want = left < sizeof buf ? static_cast<size_t>(left) + 1 : sizeof buf;
    ssize_t n = ::read(fd, buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(IoResult::FromErrno(errno));
    }
    if (n == 0) break;
    if (r.bytes.size() + static_cast<uint64_t>(n) > limit) return fail(IoResult::Of(IoFailure::TooLarge));
    r.bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return r;
}

}  // namespace tw::fileio
