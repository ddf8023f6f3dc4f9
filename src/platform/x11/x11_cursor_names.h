// The language's cursor names ("crIBEAM", ...) of X cursor names (core and freedesktop themes).
#pragma once

#include <string>
#include <string_view>

namespace tw::platform::x11 {

// "Unknown Cursor" for names that match none of them (and for the empty name).
std::string CursorNameOf(std::string_view xName);

}  // namespace tw::platform::x11
