// HTML entities of the HTMLEncode and HTMLDecode commands.
#include "commands/regex_encodings/html_entities.h"

#include <cstdint>

#include "interp/text.h"

namespace tw {

namespace {

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

// The number of a numeric reference, read like the engine's integer rule (leading spaces, a
// sign, decimal digits or hexadecimal ones after "$", "x", "X", "0x" or "0X") except that the
// first character that does not fit, a digit that would leave the signed 32-bit range included,
// ends it and the value read so far counts (0 when nothing was read).
int64_t ReadReferenceNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  } else if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    base = 16;
    ++i;
  }
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t value = 0;
  for (; i < s.size(); ++i) {
    int d = DigitValue(s[i], base);
    if (d < 0 || value * base + d > limit) break;
    value = value * base + d;
  }
  return negative ? -value : value;
}

bool IsHighSurrogate(int64_t v) { return v >= 0xD800 && v <= 0xDBFF; }
bool IsLowSurrogate(int64_t v) { return v >= 0xDC00 && v <= 0xDFFF; }

// A numeric reference "&#...;" at text[i]: its value and the position after its ";". False when
// text[i] does not start one.
bool ReadReference(std::string_view text, size_t i, int64_t& value, size_t& next) {
  if (text.compare(i, 2, "&#") != 0) return false;
  size_t semi = text.find(';', i + 2);
  if (semi == std::string_view::npos) return false;
  value = ReadReferenceNumber(text.substr(i + 2, semi - i - 2));
  next = semi + 1;
  return true;
}

}  // namespace

std::string HtmlEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string HtmlDecode(std::string_view text) {
  static constexpr struct {
    std::string_view entity;
    char ch;
  } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      size_t amp = text.find('&', i);
      if (amp == std::string_view::npos) amp = text.size();
      out.append(text.substr(i, amp - i));
      i = amp;
      continue;
    }
    bool named = false;
    for (const auto& n : kNamed) {
      if (text.compare(i, n.entity.size(), n.entity) == 0) {
        out += n.ch;
        i += n.entity.size();
        named = true;
        break;
      }
    }
    if (named) continue;
    int64_t value = 0;
    size_t next = 0;
    if (!ReadReference(text, i, value, next)) {
      out += '&';
      ++i;
      continue;
    }
    i = next;
    // Code units of a surrogate pair written as two references make one character.
    int64_t low = 0;
    if (IsHighSurrogate(value) && ReadReference(text, i, low, next) && IsLowSurrogate(low)) {
      value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
      i = next;
    }
    if (value < 0 || value > 0x10FFFF || IsHighSurrogate(value) || IsLowSurrogate(value)) value = 0xFFFD;
    AppendUtf8(out, static_cast<uint32_t>(value));
  }
  return out;
}

}  // namespace tw
