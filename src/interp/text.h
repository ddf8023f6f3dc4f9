// Text helpers shared by the whole engine: blanks, ASCII case, UTF-8 code points, script text loading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// A "blank" in the language: any character whose code is 32 or less.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimLeftBlanks(std::string_view s);
std::string_view TrimRightBlanks(std::string_view s);
std::string_view TrimBlanks(std::string_view s);

// Case changes and comparisons that touch the ASCII letters only.
std::string UpperAscii(std::string_view s);
std::string LowerAscii(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view s, std::string_view prefix);
// Ordinal comparison folding ASCII letters only: <0, 0, >0.
int CompareNoCase(std::string_view a, std::string_view b);
bool ContainsText(std::string_view s, std::string_view part);

// UTF-8 code point helpers. Character counts and positions in the language are code points.
size_t CodePointCount(std::string_view s);
// Byte offset of code point index `cp` (0-based); s.size() when past the end.
size_t CodePointOffset(std::string_view s, size_t cp);
// Substring by 0-based code point start and code point count (clamped).
std::string CodePointSubstr(std::string_view s, size_t start, size_t count);
// 1-based code point position of `needle` in `hay` at or after 1-based code point `from`; 0 when absent.
size_t CodePointPos(std::string_view needle, std::string_view hay, size_t from = 1);

// Decodes the UTF-8 sequence at s[i] into `cp` and returns its length; 0 when the bytes there
// are not valid UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, uint32_t cp);
// One Windows-1252 byte as UTF-8 (the five unassigned bytes map to U+0081, U+008D, U+008F,
// U+0090, U+009D).
uint32_t Cp1252ToCodePoint(unsigned char b);
// Text that is valid UTF-8 stays as it is; each invalid byte is read as Windows-1252.
std::string BytesToUtf8(std::string_view bytes);
// UTF-16 bytes (without byte-order mark) as UTF-8; a lone surrogate becomes U+FFFD. When
// `lossless` is given it is cleared if anything could not be read exactly.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian, bool* lossless = nullptr);
// Decodes a script or text file: a byte-order mark selects UTF-8, UTF-16 LE or BE; otherwise
// UTF-8 with Windows-1252 for invalid bytes.
std::string DecodeTextFile(std::string_view bytes);
// Splits at CR LF, CR or LF. A final line end does not make an extra empty line.
std::vector<std::string> SplitLines(std::string_view text);

std::string Join(const std::vector<std::string>& parts, std::string_view sep);
void ReplaceAll(std::string& s, std::string_view from, std::string_view to);

}  // namespace tw
