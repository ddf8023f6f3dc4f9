// Reading a whole file into memory, bounded: the engine never reads without a size limit, and
// only regular files unless a caller asks for more.
#pragma once

#include <cstdint>
#include <string>

#include "fileio/io_result.h"

namespace tw::fileio {

// Largest script file the engine reads (`run`, `Macro>`, `Include>`, packaging). Larger files,
// and files that are not regular (folders, devices such as /dev/zero, pipes), are refused.
inline constexpr uint64_t kScriptFileLimit = 64ull << 20;

enum class FileKinds {
  RegularOnly,  // folders, devices, pipes and sockets are refused before anything is read
  AnyReadable,  // also devices and pipes (read until their end or the limit); folders refused
};

struct [[nodiscard]] ReadResult : IoResult {
  std::string bytes;  // the whole content on success, empty otherwise
};

// Reads the whole file at `path`, at most `limit` bytes: a regular file whose size is past the
// limit is refused before reading, and any file is refused as soon as more than `limit` bytes
// arrive (files that report no size, like those under /proc, are read to their end). A pipe is
// not waited for on open. Failures: NotFound, IsFolder, NotRegular, TooLarge, System.
ReadResult ReadWholeFile(const std::string& path, uint64_t limit,
                         FileKinds kinds = FileKinds::RegularOnly);

}  // namespace tw::fileio
