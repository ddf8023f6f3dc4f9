// The startup code's view of the file module (src/fileio): reads and writes whose failures are
// texts for the engine's error boxes, with the system's reason.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "fileio/io_result.h"
#include "fileio/whole_file.h"

namespace tw::startup {

// Largest executable image read whole (the engine's own file, a packaged executable).
inline constexpr uint64_t kExecutableFileLimit = 1ull << 30;

// Empty `error` means success.
struct [[nodiscard]] IoStatus {
  std::string error;
  bool ok() const { return error.empty(); }
  // "<what> <path>: <strerror(errno)>", taken from the current errno.
  static IoStatus FromErrno(std::string_view what, std::string_view path);
  // "<what> <path>: <reason>" for a failed result, success otherwise.
  static IoStatus From(std::string_view what, std::string_view path, const fileio::IoResult& result);
};

// Reads the whole regular file (also files whose size the system does not report, like /proc
// entries), at most `limit` bytes.
IoStatus ReadFileBytes(const std::string& path, std::string& bytes, uint64_t limit = kExecutableFileLimit);

// Writes every byte to an open descriptor, retrying short writes.
IoStatus WriteAll(int fd, std::string_view bytes, std::string_view pathForErrors);

}  // namespace tw::startup
