// The packaged command line's encoding: every byte inverted (b -> 255 - b), then Base64 with the
// standard alphabet and "=" padding, no line breaks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tw::startup {

inline constexpr std::string_view kBase64FormatError = "Base64: Incorrect string format";

std::string EncodeCommandLine(std::string_view text);

// Decodes a payload written by EncodeCommandLine. nullopt (report kBase64FormatError) unless every
// character is right: the length a multiple of 4, every character from the alphabet, "=" only as
// the padding of the last group ("xx==" or "xxx=").
std::optional<std::string> DecodeCommandLine(std::string_view payload);

}  // namespace tw::startup
