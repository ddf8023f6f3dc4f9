// Text helpers shared by the whole engine.
#include "interp/text.h"

namespace tw {

// The trims return views into the caller's text and allocate nothing, so the result must not
// outlive that text. All-blank input gives an empty view.
std::string_view TrimLeftBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

std::string_view TrimRightBlanks(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return s.substr(0, n);
}

std::string_view TrimBlanks(std::string_view s) { return TrimRightBlanks(TrimLeftBlanks(s)); }

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string LowerAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Folding goes to upper case, which also fixes the sort order: "_" (0x5F) comes after every
// letter, not between the two cases.
static inline unsigned char FoldAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Bytes compare as unsigned, so non-ASCII text sorts after ASCII. When one text is a prefix of the
// other, the shorter comes first: "ab" is less than "ABC".
int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = FoldAscii(static_cast<unsigned char>(a[i]));
    unsigned char y = FoldAscii(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// ASCII folding never changes a length, so unequal sizes settle the answer without a scan.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && CompareNoCase(s.substr(0, prefix.size()), prefix) == 0;
}

bool ContainsText(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

static inline bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Counts the bytes that begin a character: C3 A9 counts as one. A stray continuation byte adds
// nothing.
size_t CodePointCount(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if (!IsContinuation(c)) ++n;
  return n;
}

// Each step takes one byte plus the continuation bytes after it. For C3 A9 31 and `cp` 1, it stops
// at offset 2.
size_t CodePointOffset(std::string_view s, size_t cp) {
  size_t i = 0;
  while (i < s.size() && cp > 0) {
    ++i;
    while (i < s.size() && IsContinuation(static_cast<unsigned char>(s[i]))) ++i;
    --cp;
  }
  return i;
}

std::string CodePointSubstr(std::string_view s, size_t start, size_t count) {
  size_t b = CodePointOffset(s, start);
  std::string_view rest = s.substr(b);
  // The second offset is relative to `rest`, so start and count are never added and a huge count
  // simply stops at the end.
  size_t e = CodePointOffset(rest, count);
  return std::string(rest.substr(0, e));
}

size_t CodePointPos(std::string_view needle, std::string_view hay, size_t from) {
  // Rejecting `from` 0 keeps from - 1 below from wrapping to a huge index.
  if (needle.empty() || from < 1) return 0;
  size_t off = CodePointOffset(hay, from - 1);
  if (off >= hay.size() && !(off == hay.size() && needle.empty())) return 0;
  size_t p = hay.find(needle, off);
  if (p == std::string_view::npos) return 0;
  // Turns the byte position back into characters: in C3 A9 61, "a" is found at byte 2 with one
  // character before it, so the result is 2.
  return CodePointCount(hay.substr(0, p)) + 1;
}

// Does not check for surrogates or values past U+10FFFF; callers must pass a valid code point.
// U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

uint32_t Cp1252ToCodePoint(unsigned char b) {
  static const uint16_t k80[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // Outside 0x80 to 0x9F, a Windows-1252 byte equals its code point.
  if (b >= 0x80 && b < 0xA0) return k80[b - 0x80];
  return b;
}

size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t len;
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  // C0 and C1 could only begin overlong forms, and F5 upwards only values past U+10FFFF, so
  // neither is accepted. Two-byte forms therefore need no minimum check below.
  if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
  else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
  else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
  else return 0;
  // A sequence cut off by the end of the text is invalid. After a return of 0, `cp` may be unset
  // or half built and must not be used.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    if (!IsContinuation(d)) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  // Refuses values that fit a shorter form: E0 80 80 decodes to 0, below 0x800.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return len;
}

std::string BytesToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    uint32_t cp;
    size_t len = DecodeUtf8(bytes, i, cp);
    if (len == 0) {
      AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(bytes[i])));
      // Only one byte is consumed, so a valid character right after a bad byte is still
      // recognised: E9 61 becomes "é" and "a".
      ++i;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian, bool* lossless) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](size_t at) -> uint32_t {
    unsigned char a = static_cast<unsigned char>(bytes[at]);
    unsigned char b = static_cast<unsigned char>(bytes[at + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  // An odd final byte has no partner; the loop drops it, so the loss is recorded here.
  if (lossless && bytes.size() % 2 != 0) *lossless = false;
  size_t i = 0;
  while (i + 1 < bytes.size()) {
    uint32_t u = unit(i);
    i += 2;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < bytes.size()) {
      // The second unit is only looked at. Unless it completes the pair, it stays in place and is
      // decoded by itself on the next round.
      uint32_t lo = unit(i);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        i += 2;
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;
      if (lossless) *lossless = false;
    }
    AppendUtf8(out, u);
  }
  return out;
}

std::string DecodeTextFile(std::string_view bytes) {
  // The mark is removed, but the rest still goes through the Windows-1252 fallback, so invalid
  // bytes are handled even in a marked file.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return BytesToUtf8(bytes.substr(3));
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return Utf16ToUtf8(bytes.substr(2), false);
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return Utf16ToUtf8(bytes.substr(2), true);
  return BytesToUtf8(bytes);
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      // Adjacent line ends produce empty lines: "a\n\nb" gives "a", "" and "b".
      lines.emplace_back(text.substr(start, i - start));
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++i;
      start = i;
    } else {
      ++i;
    }
  }
  // After a final line end `start` equals the size and nothing is added; empty text gives no lines
  // at all.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string r;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) r += sep;
    r += parts[i];
  }
  return r;
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  // An empty `from` would match at every position and the loop would never end.
  if (from.empty()) return;
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // Continues after the inserted text, so a replacement that contains `from` is not expanded
    // again.
    pos += to.size();
  }
}

}  // namespace tw
