// The text handling of the network family: credentials in URLs, charsets, routing tables.
#include <gtest/gtest.h>

#include "commands/net/charset_decode.h"
#include "commands/net/default_route.h"
#include "commands/net/url_credentials.h"

namespace tw::net {
namespace {

TEST(UrlCredentials, SplitsOnlyTheHostPart) {
  struct Case {
    const char* url;
    bool found;
    const char* rest;
    const char* user;
    const char* password;
  };
  const Case cases[] = {
      {"http://bob:pw@example.org/a", true, "http://example.org/a", "bob", "pw"},
      {"http://bob:pw@example.org:8080/a?b=c", true, "http://example.org:8080/a?b=c", "bob", "pw"},
      // A password may hold ":" and "@"; the last "@" before the path ends it.
      {"https://bob:p:w@x@host/", true, "https://host/", "bob", "p:w@x", },
      {"http://bob:@host", true, "http://host", "bob", ""},
      {"http://%user%:%pw%@host/x", true, "http://host/x", "%user%", "%pw%"},
      // A port and no credentials: unchanged.
      {"http://host:8080/page", false, "http://host:8080/page", "", ""},
      // An "@" in the path, query or fragment is not a credential.
      {"http://host:8080/send?to=a@b.example", false, "http://host:8080/send?to=a@b.example", "", ""},
      {"http://host/a:b@c", false, "http://host/a:b@c", "", ""},
      {"http://host#x:y@z", false, "http://host#x:y@z", "", ""},
      // A user name without a password is left in the URL.
      {"http://bob@host/", false, "http://bob@host/", "", ""},
      {"host:1@x", false, "host:1@x", "", ""},
      {"", false, "", "", ""},
  };
  for (const Case& c : cases) {
    const UrlCredentials r = SplitUrlCredentials(c.url);
    EXPECT_EQ(r.found, c.found) << c.url;
    EXPECT_EQ(r.url, c.rest) << c.url;
    EXPECT_EQ(r.user, c.user) << c.url;
    EXPECT_EQ(r.password, c.password) << c.url;
  }
}

TEST(Charset, FromContentType) {
  const std::pair<const char*, const char*> cases[] = {
      {"text/html; charset=ISO-8859-1", "ISO-8859-1"},
      {"text/html;charset=\"utf-8\"", "utf-8"},
      {"text/plain; format=flowed; Charset = koi8-r ; x=y", "koi8-r"},
      {"text/plain", ""},
      {"application/x-charset-test", ""},
      {"text/plain; xcharset=utf-8", ""},
      {"", ""},
  };
  for (const auto& [header, charset] : cases) EXPECT_EQ(CharsetOfContentType(header), charset) << header;
}

TEST(Charset, DecodesToUtf8) {
  struct Case {
    std::string bytes;
    const char* charset;
    std::string text;
  };
  const Case cases[] = {
      {"caf\xe9", "ISO-8859-1", "café"},
      {"5 \xa4", "ISO-8859-15", "5 €"},
      {"\xc1\xd7", "KOI8-R", "ав"},
      {"caf\xc3\xa9", "", "café"},
      {"caf\xe9", "", "café"},  // not UTF-8: Windows-1252
      {"5 \x80", "no-such-charset", "5 €"},
      {std::string("a\0b", 3), "UTF-8", std::string("a\0b", 3)},
      {"ok \xff\xfe end", "UTF-8", "ok ÿþ end"},  // undecodable bytes as Windows-1252
      // Forms iconv lets through that are not Unicode: a six-byte sequence, a value past U+10FFFF.
      {"\xfd\x82\x82\x9c\x9c\x9c", "UTF-8", "ý‚‚œœœ"},
      {std::string("\x00\x11\x00\x00", 4), "UCS-4BE", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
      {"", "ISO-8859-1", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeBody(c.bytes, c.charset), c.text) << c.bytes << " " << c.charset;
  // Longer than one conversion buffer, with a multi-byte sequence across its end.
  EXPECT_EQ(DecodeBody(std::string(16383, 'x') + "\xe2\x82\xac", "UTF-8"), std::string(16383, 'x') + "€");
  EXPECT_EQ(DecodeBody(std::string(20000, 'a') + "\x80", "CP1252"), std::string(20000, 'a') + "€");
}

TEST(DefaultRoute, ReadsTheRoutingTable) {
  const char* header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  struct Case {
    const char* rows;
    bool online;
  };
  const Case cases[] = {
      {"eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", true},
      {"wlan0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
       "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n",
       true},
      // Only a local network: no way out.
      {"eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", false},
      // A default route over loopback, or one that is not up.
      {"lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", false},
      {"eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", false},
      {"", false},
      {"garbage\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasDefaultRoute(std::string(header) + c.rows), c.online) << c.rows;
}

TEST(DefaultRoute, ReadsTheIpv6RoutingTable) {
  const std::string any(32, '0');
  const std::string gateway = "fd000000000000000000000000000001";
  auto row = [&](const std::string& dest, const char* len, const char* flags, const char* iface) {
    return dest + " " + len + " " + any + " 00 " + gateway + " 00000400 00000002 00000000 " + flags +
           "     " + iface + "\n";
  };
  const std::string local = row("fd000000000000000000000000000000", "40", "00000001", "eth0");
  struct Case {
    std::string rows;
    bool online;
  };
  const Case cases[] = {
      {local + row(any, "00", "00000003", "eth0"), true},
      {local, false},
      // The kernel's "no route" entry: a reject route over loopback.
      {local + row(any, "00", "00200200", "lo"), false},
      {row(any, "00", "00000201", "eth0"), false},
      {row(any, "00", "00000002", "eth0"), false},  // not up
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasDefaultRoute6(c.rows), c.online) << c.rows;
}

}  // namespace
}  // namespace tw::net
