// Where an executable file's own image ends: anything after it was appended (packaged tags).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tw::startup {

// The size of the ELF image at the start of `file` (the farthest byte its headers, segments and
// sections reach), or nullopt when `file` is not a well-formed ELF file.
std::optional<size_t> ElfImageSize(std::string_view file);

}  // namespace tw::startup
