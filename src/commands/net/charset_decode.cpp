// Response bodies to UTF-8 through iconv.
#include "commands/net/charset_decode.h"

#include <errno.h>
#include <iconv.h>

#include "interp/text.h"

namespace tw::net {

std::string CharsetOfContentType(std::string_view contentType) {
  const std::string lower = LowerAscii(contentType);
  size_t pos = 0;
  while ((pos = lower.find("charset", pos)) != std::string::npos) {
    size_t i = pos + 7;
    while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t')) ++i;
    // Only a parameter: "charset" right after ";" (and blanks), followed by "=".
    size_t before = pos;
    while (before > 0 && (lower[before - 1] == ' ' || lower[before - 1] == '\t')) --before;
    pos = i;
    if (i >= lower.size() || lower[i] != '=' || before == 0 || lower[before - 1] != ';') continue;
    ++i;
    while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t')) ++i;
    std::string_view rest = contentType.substr(i);
    if (!rest.empty() && rest[0] == '"') {
      const size_t close = rest.find('"', 1);
      return std::string(rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    }
    const size_t end = rest.find_first_of("; \t");
    return std::string(rest.substr(0, end));
  }
  return {};
}

std::string DecodeBody(std::string_view body, std::string_view charset) {
  const std::string name(TrimBlanks(charset));
  if (name.empty()) return BytesToUtf8(body);
  iconv_t cd = ::iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return BytesToUtf8(body);
  std::string out;
  out.reserve(body.size() + body.size() / 4 + 16);
  char buffer[16384];
  char* in = const_cast<char*>(body.data());
  size_t inLeft = body.size();
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t r = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, outPtr - buffer);
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // An invalid or cut-off sequence: that byte as Windows-1252, then go on after it.
    AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(*in)));
    ++in;
    --inLeft;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* outPtr = buffer;
  size_t outLeft = sizeof buffer;
  ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, outPtr - buffer);
  ::iconv_close(cd);
  // iconv passes on what some charsets allow and Unicode does not (UCS-4 values past U+10FFFF,
  // the old five- and six-byte UTF-8 forms): such bytes are read as the rest of outside text.
  return BytesToUtf8(out);
}

}  // namespace tw::net
