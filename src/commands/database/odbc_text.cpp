// UTF-8 and UTF-16 for the ODBC wide calls; the UTF-8 character scope.
#include "commands/database/odbc_text.h"

#include "interp/text.h"

namespace tw::db {

// Converts text between the engine's UTF-8 and the wide calls' UTF-16, and switches the calling
// thread to a UTF-8 character type for the life of a scope object. A byte that starts no valid
// UTF-8 sequence is read alone as Windows-1252, so the loop still moves on and no input is lost.
std::basic_string<SQLWCHAR> ToSqlText(std::string_view utf8) {
  std::basic_string<SQLWCHAR> out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    size_t n = DecodeUtf8(utf8, i, cp);
    if (n == 0) {
      cp = Cp1252ToCodePoint(static_cast<unsigned char>(utf8[i]));
      n = 1;
    }
    i += n;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here, which gives the pair 0xD83D 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<SQLWCHAR>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<SQLWCHAR>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<SQLWCHAR>(cp));
    }
  }
  return out;
}

void AppendSqlText(std::string& out, const SQLWCHAR* text, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint32_t u = text[i];
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
      continue;
    }
    // The test on i + 1 comes first, so a high surrogate in the last unit is not paired with
    // memory past count.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;
    }
    AppendUtf8(out, u);
  }
}

namespace {

locale_t Utf8Locale() {
  static locale_t utf8 = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!l) l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
    return l;
  }();
  return utf8;
}

}  // namespace

Utf8CharacterScope::Utf8CharacterScope() {
  if (locale_t l = Utf8Locale()) m_previous = uselocale(l);
}

Utf8CharacterScope::~Utf8CharacterScope() {
  // Null when neither locale could be made; the thread's locale was then left unchanged.
  if (m_previous) uselocale(m_previous);
}

}  // namespace tw::db
