// The result of a file operation: what went wrong, as a kind a caller can act on and the
// system's error number a script can be given.
#pragma once

#include <string>

namespace tw::fileio {

enum class IoFailure {
  None,
  NotFound,    // ENOENT
  IsFolder,    // EISDIR
  NotRegular,  // a device, pipe or socket where a regular file is required (EINVAL)
  TooLarge,    // past the caller's size limit (EFBIG)
  SameFile,    // source and destination are one file (EINVAL)
  System,      // any other failure; `code` holds errno
};

struct [[nodiscard]] IoResult {
  IoFailure failure = IoFailure::None;
  int code = 0;  // errno value; 0 on success

  bool ok() const { return failure == IoFailure::None; }
  // The failure for the system error number `err` (ENOENT and EISDIR get their own kinds).
  static IoResult FromErrno(int err);
  static IoResult Of(IoFailure failure);
  // A reason for people: "is a folder", "is not a regular file", strerror(code) ...
  std::string Reason() const;
};

}  // namespace tw::fileio
