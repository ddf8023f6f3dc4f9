// Whole-file reads and writes for the container and the packager, with the system's reason on
// failure.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace tw::startup {

// Empty `error` means success.
struct [[nodiscard]] IoStatus {
  std::string error;
  bool ok() const { return error.empty(); }
  // "<what> <path>: <strerror(errno)>", taken from the current errno.
  static IoStatus FromErrno(std::string_view what, std::string_view path);
};

// Reads the whole file (also files whose size the system does not report, like /proc entries).
IoStatus ReadFileBytes(const std::string& path, std::string& bytes);

// Creates or replaces the file with `bytes`; a file that is created gets `mode` less the umask.
IoStatus WriteFileBytes(const std::string& path, std::string_view bytes, mode_t mode = 0666);

// Writes every byte to an open descriptor, retrying short writes.
IoStatus WriteAll(int fd, std::string_view bytes, std::string_view pathForErrors);

}  // namespace tw::startup
