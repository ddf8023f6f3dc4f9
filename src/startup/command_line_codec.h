// The packaged command line's encoding: every byte inverted (b -> 255 - b), then Base64 with the
// standard alphabet and "=" padding, no line breaks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tw::startup {

inline constexpr std::string_view kBase64FormatError = "Base64: Incorrect string format";

std::string EncodeCommandLine(std::string_view text);

// Decodes a payload written by EncodeCommandLine. nullopt when its length is not a multiple of 4
// (report kBase64FormatError). Decoding is lenient otherwise: any character outside the alphabet
// counts as 63, and only the last group's "=" padding shortens the output.
std::optional<std::string> DecodeCommandLine(std::string_view payload);

}  // namespace tw::startup
