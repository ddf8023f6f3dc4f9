// Text as Windows-1252 bytes and back.
#include "commands/regex_encodings/windows1252.h"

#include <cstdint>

#include "interp/text.h"

namespace tw {

// Converts between UTF-8 and Windows-1252 one character at a time, with Cp1252ToCodePoint as the
// single table for both directions. Only bytes 0x80 to 0x9F need a search; the others equal their
// code points.
int CodePointToCp1252(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int b = 0x80; b < 0xA0; ++b)
    if (Cp1252ToCodePoint(static_cast<unsigned char>(b)) == cp) return b;
  return -1;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    uint32_t cp = 0;
    size_t len = DecodeUtf8(text, i, cp);
    // Copying one byte and moving on guarantees progress through malformed input.
    if (len == 0) {
      out += text[i];
      ++i;
      continue;
    }
    int b = CodePointToCp1252(cp);
    out += b < 0 ? '?' : static_cast<char>(b);
    i += len;
  }
  return out;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  // Only an estimate: a character such as U+20AC takes three bytes, and the string then grows.
  out.reserve(bytes.size() * 2);
  for (char c : bytes) AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace tw
