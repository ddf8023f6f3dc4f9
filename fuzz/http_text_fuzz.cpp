// Fuzz target: what the HTTP command reads from servers and URLs. The first line of the input is
// a Content-Type value and a URL, the rest a response body. The charset found must lie inside the
// header, decoding must give valid UTF-8 under any charset name, and a URL split into
// credentials must put back together to the original.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/net/charset_decode.h"
#include "commands/net/url_credentials.h"
#include "interp/text.h"
#include "line_checks.h"

namespace {

// Valid UTF-8 is what BytesToUtf8 leaves as it is.
bool IsUtf8(const std::string& s) { return tw::BytesToUtf8(s) == s; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string header = input.substr(0, newline);
  const std::string body = newline == std::string::npos ? std::string() : input.substr(newline + 1);

  const std::string charset = tw::net::CharsetOfContentType(header);
  FUZZ_CHECK(charset.size() <= header.size());
  FUZZ_CHECK(tw::LowerAscii(header).find(tw::LowerAscii(charset)) != std::string::npos);

  static const char* const kCharsets[] = {"", "UTF-8", "ISO-8859-1", "UTF-16", "SHIFT_JIS",
                                          "GB18030", "no-such-charset"};
  const char* picked = kCharsets[size % (sizeof kCharsets / sizeof kCharsets[0])];
  FUZZ_CHECK(IsUtf8(tw::net::DecodeBody(body, picked)));
  FUZZ_CHECK(IsUtf8(tw::net::DecodeBody(body, charset)));

  const tw::net::UrlCredentials split = tw::net::SplitUrlCredentials(header);
  if (split.found) {
    const size_t start = split.url.find("://") + 3;
    FUZZ_CHECK(split.url.substr(0, start) + split.user + ":" + split.password + "@" + split.url.substr(start) ==
               header);
    FUZZ_CHECK(split.user.find(':') == std::string::npos);
  } else {
    FUZZ_CHECK(split.url == header);
  }
  return 0;
}
