// Fuzz target: what the FTP commands read from servers: listing lines and control-connection
// replies. Every name a listing gives must be a part of its line, never "." or "..", and its
// local form must hold no folder separator; a reply's text must start with its code.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "commands/net/ftp_listing.h"
#include "commands/net/ftp_reply.h"
#include "line_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  for (const std::string& line : tw::net::FtpListingLines(input)) {
    FUZZ_CHECK(!line.empty());
    FUZZ_CHECK(line.find('\n') == std::string::npos);
    tw::net::FtpListEntry entry;
    if (!tw::net::ParseFtpListLine(line, entry)) continue;
    FUZZ_CHECK(!entry.name.empty() && entry.name != "." && entry.name != "..");
    FUZZ_CHECK(line.find(entry.name) != std::string::npos);
    const std::string local = tw::net::LocalNameOf(entry.name);
    FUZZ_CHECK(local.find_first_of("/\\") == std::string::npos);
    FUZZ_CHECK(local != "." && local != "..");
  }
  const auto entries = tw::net::ParseFtpListing(input);
  FUZZ_CHECK(entries.size() <= tw::net::FtpListingLines(input).size());

  tw::net::FtpReplyReader replies;
  size_t start = 0;
  while (start < input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    replies.AddLine(std::string_view(input).substr(start, end - start + 1));
    start = end + 1;
  }
  const std::string text = replies.LastReplyText();
  if (replies.lastCode() == 0) {
    FUZZ_CHECK(text.empty());
  } else {
    FUZZ_CHECK(replies.lastCode() >= 0 && replies.lastCode() <= 999);
    // The code is the reply's three digits ("056" is code 56).
    char code[8];
    std::snprintf(code, sizeof code, "%03d-", replies.lastCode());
    FUZZ_CHECK(text.rfind(code, 0) == 0);
    FUZZ_CHECK(text.size() >= 6 && text.compare(text.size() - 2, 2, "\r\n") == 0);
  }
  return 0;
}
