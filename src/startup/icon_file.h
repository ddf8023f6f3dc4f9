// The icon file a packaged executable carries: checked as an icon file (6-byte header of
// reserved, type and count; 16-byte directory entries; images inside the file), then stored
// whole as a tag that the engine's windows use as their icon.
#pragma once

#include <string_view>

namespace tw::startup {

inline constexpr size_t kIconSizeLimit = 0x100000;  // larger files are reported, and still used
// Icon files past this size (and files that are not regular files) are not read at all.
inline constexpr size_t kIconReadLimit = 64ull << 20;
inline constexpr std::string_view kIconTooLarge = "Icon file is too large";
inline constexpr std::string_view kIconInvalid = "Icon file is invalid";

// True when the bytes pass the icon checks: at least 6 bytes; not a file whose first two 16-bit
// values are 77 and 90; at least 6 + 16 x count bytes; every entry's image offset plus image size
// neither overflows 32 bits nor lies past the end of the file.
bool IconFileValid(std::string_view bytes);

}  // namespace tw::startup
