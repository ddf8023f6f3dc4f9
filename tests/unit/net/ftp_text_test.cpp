// What the FTP commands read from servers: listing lines, replies, and the URLs they build.
#include <gtest/gtest.h>

#include "commands/net/ftp_client.h"
#include "commands/net/ftp_listing.h"
#include "commands/net/ftp_reply.h"

namespace tw::net {
namespace {

TEST(FtpListing, ReadsNamesFromTheKnownForms) {
  struct Case {
    const char* line;
    bool parsed;
    const char* name;
    bool folder;
  };
  const Case cases[] = {
      {"-rw-r--r--    1 65534      nogroup             6 Dec 16 02:15 a.txt", true, "a.txt", false},
      {"drwxr-xr-x    2 ftp ftp 4096 Jan  3  2023 old reports", true, "old reports", true},
      // Blanks inside and at the start of a name belong to it.
      {"-rw-r--r-- 1 u g 10 Mar 01 10:00  two  blanks ", true, " two  blanks ", false},
      // An owner or group named like a month.
      {"-rw-r--r-- 1 jan dec 77 Feb 28 23:59 owner.txt", true, "owner.txt", false},
      // No group column.
      {"-rw-r--r-- 1 owner 1234 Sep 9 2021 nogroup.bin", true, "nogroup.bin", false},
      {"lrwxrwxrwx 1 u g 11 Dec 16 02:15 latest -> data/v2.txt", true, "latest", false},
      {"-rw-r--r-- 1 u g 10 Dec 16 02:15 sub/c.txt\r", true, "sub/c.txt", false},
      {"12-16-26  02:15PM       <DIR>          Reports 2026", true, "Reports 2026", true},
      {"12-16-26  02:15PM                 1234 data.csv", true, "data.csv", false},
      {"total 12", false, "", false},
      {"drwxr-xr-x 2 u g 4096 Dec 16 02:15 .", false, "", false},
      {"drwxr-xr-x 2 u g 4096 Dec 16 02:15 ..", false, "", false},
      {"-rw-r--r-- 1 u g 10 Dec 16 02:15 ", false, "", false},
      {"garbage line", false, "", false},
      {"", false, "", false},
  };
  for (const Case& c : cases) {
    FtpListEntry entry;
    EXPECT_EQ(ParseFtpListLine(c.line, entry), c.parsed) << c.line;
    if (!c.parsed) continue;
    EXPECT_EQ(entry.name, c.name) << c.line;
    EXPECT_EQ(entry.isFolder, c.folder) << c.line;
  }
}

TEST(FtpListing, LocalNamesStayInTheirFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.txt", "a.txt"}, {"sub/c.txt", "c.txt"}, {"../../etc/passwd", "passwd"},
      {"..\\..\\x.ini", "x.ini"}, {"dir/..", ""}, {"dir/", ""}, {"..", ""},
  };
  for (const auto& [remote, local] : cases) EXPECT_EQ(LocalNameOf(remote), local) << remote;
}

TEST(FtpReply, KeepsTheLastCompleteReply) {
  struct Case {
    std::vector<const char*> lines;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {{"530 Login authentication failed\r\n"}, 530, "530-Login authentication failed\r\n"},
      {{"220-Welcome\r\n", "220-second\r\n", "free text\r\n", "220 ready\r\n"}, 220,
       "220-Welcome\r\nsecond\r\nfree text\r\nready\r\n"},
      // A line with another code inside a multi-line reply is text.
      {{"211-Features:\r\n", " 550 not an end\r\n", "211 End\r\n"}, 211, "211-Features:\r\n 550 not an end\r\nEnd\r\n"},
      {{"331 password\r\n", "230-open", "Last-Modified: x\r\n"}, 331, "331-password\r\n"},
      {{"250\r\n"}, 250, "250-\r\n"},
      {{"Content-Length: 6\r\n"}, 0, ""},
  };
  for (const Case& c : cases) {
    FtpReplyReader reader;
    for (const char* line : c.lines) reader.AddLine(line);
    EXPECT_EQ(reader.lastCode(), c.code) << c.lines.front();
    EXPECT_EQ(reader.LastReplyText(), c.text) << c.lines.front();
  }
}

TEST(FtpUrl, EscapesEveryPartAndKeepsTheRoot) {
  FtpServer s;
  s.host = "127.0.0.1";
  s.port = 2121;
  EXPECT_EQ(FtpUrl(s, "", ""), "ftp://127.0.0.1:2121/");
  EXPECT_EQ(FtpUrl(s, "data", "a b#1;type=a.txt"), "ftp://127.0.0.1:2121/data/a%20b%231%3Btype%3Da.txt");
  EXPECT_EQ(FtpUrl(s, "/pub/in", "x"), "ftp://127.0.0.1:2121/%2F/pub/in/x");
  EXPECT_EQ(FtpUrl(s, "", "sub/c.txt"), "ftp://127.0.0.1:2121/sub/c.txt");
  s.port = 0;
  s.host = "::1";
  s.tls = FtpTls::Implicit;
  EXPECT_EQ(FtpUrl(s, "a//b/", ""), "ftps://[::1]/a/b/");
}

}  // namespace
}  // namespace tw::net
