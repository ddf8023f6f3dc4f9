// Upper and lower case of whole texts under the process's LC_CTYPE rules.
#include "commands/strings_dates/text_case.h"

#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <cstring>

#include "interp/text.h"

namespace tw {

namespace {

bool IsCLocaleName(const char* name) {
  return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

// The locale whose case tables apply, made once per LC_CTYPE name; null when none is available
// (then only ASCII letters change).
locale_t CaseLocale() {
  static std::string cachedName;
  static locale_t cached = nullptr;
  const char* current = setlocale(LC_CTYPE, nullptr);
  std::string name = current ? current : "C";
  if (cached && name == cachedName) return cached;
  if (cached) freelocale(cached);
  cached = nullptr;
  cachedName = name;
  bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!IsCLocaleName(current) && utf8) cached = newlocale(LC_CTYPE_MASK, name.c_str(), nullptr);
  if (!cached) cached = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  return cached;
}

// Decodes one code point at i; false (and len 1) for a byte that does not start valid UTF-8.
bool DecodeAt(std::string_view s, size_t i, uint32_t& cp, size_t& len) {
  len = DecodeUtf8(s, i, cp);
  if (len != 0) return true;
  len = 1;
  return false;
}

template <typename Map>
std::string MapText(std::string_view s, Map map) {
  locale_t loc = CaseLocale();
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    uint32_t cp;
    size_t len;
    if (!DecodeAt(s, i, cp, len)) {
      out += s[i++];
      continue;
    }
    uint32_t mapped = cp;
    if (loc) mapped = static_cast<uint32_t>(map(static_cast<wint_t>(cp), loc));
    else if (cp < 0x80) mapped = static_cast<uint32_t>(map(static_cast<wint_t>(cp), nullptr));
    AppendUtf8(out, mapped);
    i += len;
  }
  return out;
}

}  // namespace

std::string UpperText(std::string_view s) {
  return MapText(s, [](wint_t c, locale_t loc) -> wint_t {
    if (loc) return towupper_l(c, loc);
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
  });
}

std::string LowerText(std::string_view s) {
  return MapText(s, [](wint_t c, locale_t loc) -> wint_t {
    if (loc) return towlower_l(c, loc);
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
  });
}

}  // namespace tw
