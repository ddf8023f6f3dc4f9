// The result of a file operation.
#include "fileio/io_result.h"

#include <cerrno>
#include <cstring>

namespace tw::fileio {

// Translates between errno values and failure kinds in both directions, and words the outcome for
// people. The directions are not exact inverses: NotRegular and SameFile both carry EINVAL, which
// FromErrno turns into System.
IoResult IoResult::FromErrno(int err) {
  if (err == 0) return {};
  if (err == ENOENT) return {IoFailure::NotFound, err};
  if (err == EISDIR) return {IoFailure::IsFolder, err};
  if (err == EFBIG) return {IoFailure::TooLarge, err};
  return {IoFailure::System, err};
}

IoResult IoResult::Of(IoFailure failure) {
  switch (failure) {
    case IoFailure::None: return {};
    case IoFailure::NotFound: return {failure, ENOENT};
    case IoFailure::IsFolder: return {failure, EISDIR};
    case IoFailure::NotRegular: return {failure, EINVAL};
    case IoFailure::TooLarge: return {failure, EFBIG};
    case IoFailure::SameFile: return {failure, EINVAL};
    // No errno is known here, so EIO stands in and Reason still has a code to describe.
    case IoFailure::System: return {failure, EIO};
  }
  return {IoFailure::System, EIO};
}

std::string IoResult::Reason() const {
  switch (failure) {
    case IoFailure::None: return "";
    case IoFailure::IsFolder: return "is a folder";
    case IoFailure::NotRegular: return "is not a regular file";
    case IoFailure::TooLarge: return "is too large";
    case IoFailure::SameFile: return "source and destination are the same file";
    // These kinds have no fixed wording; the text comes from code, so ENOENT yields the system's
    // own message.
    case IoFailure::NotFound:
    case IoFailure::System: break;
  }
  return std::strerror(code);
}

}  // namespace tw::fileio
