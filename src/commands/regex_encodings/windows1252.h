// Text as Windows-1252 bytes and back, for commands that work on one byte per character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

// The Windows-1252 byte of code point `cp`, -1 when that code page cannot hold it.
int CodePointToCp1252(uint32_t cp);

// The Windows-1252 byte of every character of UTF-8 `text`; a character that code page cannot
// hold becomes "?" (it is lost), a byte that is not valid UTF-8 is kept as it is.
std::string Utf8ToCp1252(std::string_view text);

// Each byte as one Windows-1252 character (the five unassigned bytes map to U+0081, U+008D,
// U+008F, U+0090, U+009D), so Utf8ToCp1252(Cp1252ToUtf8(b)) == b for every byte string b.
std::string Cp1252ToUtf8(std::string_view bytes);

}  // namespace tw
