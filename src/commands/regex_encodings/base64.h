// Base64 (RFC 4648 alphabet, "=" padding, no line breaks) with the engine's lenient decoder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tw {

std::string Base64Encode(std::string_view bytes);

// Decodes groups of 4 characters into 3 bytes each. Every character that is not a letter, a
// digit or "+" counts as 63 (the value of "/"); in the last group "=" in the third position
// leaves one byte, "=" in the fourth position two. Characters are code points of UTF-8 `text`.
// nullopt when the number of characters is not a multiple of 4.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace tw
