// Limits on what a script may be made of: file size, line length, nesting of runs and calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fileio/whole_file.h"

namespace tw {

// A script file, and a run's lines with everything Include> splices in, hold at most this
// many bytes; reading stops there, so an endless file (/dev/zero, a growing log) cannot exhaust
// memory.
inline constexpr size_t kMaxScriptFileBytes = fileio::kScriptFileLimit;
// One script line holds at most this many bytes (UTF-8), the same bound as the growth of a
// resolved text.
inline constexpr size_t kMaxScriptLineBytes = size_t{1} << 20;
// Runs started inside runs (Macro>, code runs) nest at most this deep: each nested run takes
// C++ stack, and this depth keeps well clear of the main thread's 8 MiB also under the
// sanitizers.
inline constexpr int kMaxRunNesting = 200;
// Files spliced in by Include> inside included files nest at most this deep.
inline constexpr int kMaxIncludeNesting = 64;
// Subroutine calls (GoSub, If with a subroutine label) nest at most this deep. Calls take no
// C++ stack, only a frame and a scope each.
inline constexpr size_t kMaxCallDepth = 50000;

// ArrayDim creates at most this many elements (each is a variable of its own).
inline constexpr uint64_t kMaxArrayDimSize = 1000000;

}  // namespace tw
