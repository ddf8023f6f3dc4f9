// Splitting received mail and naming its files: names from messages stay inside the folder, parts
// are numbered by position, taken names get counters.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "commands/net/mail_split.h"
#include "commands/net/mail_store.h"

namespace tw::net {
namespace {

std::string Repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

TEST(MailSplit, SafePartNames) {
  struct Case {
    std::string raw, safe;
  };
  const std::string longStem(300, 'a');
  const Case cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Users\\ann\\Desktop\\plan.xls", "plan.xls"},
      {"dir/", ""},
      {"..", ""},
      {" . ", ""},
      {"tab\there\x7f.txt", "tab_here_.txt"},
      {"caf\xe9.txt", "caf\xc3\xa9.txt"},  // not UTF-8: read as Windows-1252
      {"  blanks  ", "blanks"},
      {longStem + ".pdf", std::string(kMaxPartNameBytes - 4, 'a') + ".pdf"},
      // A cut never splits a character: 150 two-byte characters cut to 100.
      {Repeat("\xc3\xa4", 150), Repeat("\xc3\xa4", 100)},
  };
  for (const Case& c : cases) EXPECT_EQ(SafePartName(c.raw), c.safe) << c.raw;
}

TEST(MailSplit, PartsByPositionAndKind) {
  const std::string message =
      "Subject: x\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"o\"\r\n\r\n"
      "--o\r\nContent-Type: multipart/alternative; boundary=\"i\"\r\n\r\n"
      "--i\r\nContent-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
      "Gr=FC=DFe\r\n--i\r\nContent-Type: text/html\r\n\r\n<p>hi</p>\r\n--i--\r\n"
      "--o\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=\"notes.txt\"\r\n\r\nnotes\r\n"
      "--o\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\nAAEC/w==\r\n"
      "--o\r\nContent-Type: message/rfc822\r\n\r\nSubject: inner\r\n\r\ninner body\r\n"
      "--o--\r\n";
  auto mail = ParsedMail::FromBytes(message);
  ASSERT_TRUE(mail);
  const auto& parts = mail->parts();
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[0].kind, MailPart::Kind::Text);
  EXPECT_EQ(mail->ContentOf(parts[0]), "Gr\xc3\xbc\xc3\x9f" "e");  // Latin-1 text in UTF-8
  EXPECT_EQ(parts[1].kind, MailPart::Kind::Text);
  EXPECT_EQ(parts[2].fileName, "notes.txt");  // a text part with a name is an attachment
  EXPECT_EQ(parts[3].fileName, "PART4.BIN");  // no name: one from its position
  EXPECT_EQ(mail->ContentOf(parts[3]), std::string("\x00\x01\x02\xff", 4));
  EXPECT_EQ(parts[4].fileName, "PART5.EML");  // an attached message, whole
  EXPECT_NE(mail->ContentOf(parts[4]).find("inner body"), std::string::npos);
  for (size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(parts[i].position, static_cast<int>(i + 1));
}

TEST(MailStore, FreeNames) {
  char pattern[] = "/tmp/tw-mailstore-XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  const std::string dir = pattern;
  auto touch = [&](const std::string& name) { std::ofstream(dir + "/" + name) << "x"; };
  EXPECT_EQ(NextMessageNumber(dir, 1), 1);
  touch("MSG1.TXT");
  touch("MSG2.TXT");
  touch("MSG4.TXT");
  EXPECT_EQ(NextMessageNumber(dir, 1), 3);
  EXPECT_EQ(NextMessageNumber(dir + "/", 4), 5);
  EXPECT_EQ(AttachmentPath(dir, 3, "a.tar.gz"), dir + "/MSG3_a.tar.gz");
  touch("MSG3_a.tar.gz");
  touch("MSG3_a.tar_1.gz");
  EXPECT_EQ(AttachmentPath(dir, 3, "a.tar.gz"), dir + "/MSG3_a.tar_2.gz");
  touch("MSG3_noext");
  EXPECT_EQ(AttachmentPath(dir, 3, "noext"), dir + "/MSG3_noext_1");
  EXPECT_EQ(InFolder(dir + "/", "x"), dir + "/x");
  std::string cmd = "rm -rf '" + dir + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

// Names the engine gives text parts and names a message gives its attachments never take each
// other's file, whichever comes first in the message.
TEST(MailStore, AttachmentsNamedLikeTextPartsKeepTheirOwnFile) {
  char pattern[] = "/tmp/tw-mailstore-XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  const std::string dir = pattern;
  const std::string message =
      "From: a@example.org\r\nSubject: parts\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
      "--b\r\nContent-Type: text/plain\r\n\r\nhello body\r\n"
      "--b\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=\"BODY3.TXT\"\r\n\r\n"
      "the attachment\r\n"
      "--b\r\nContent-Type: text/plain\r\n\r\ntext part 3\r\n"
      "--b\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=\"BODY1.TXT\"\r\n\r\n"
      "second attachment\r\n"
      "--b--\r\n";
  auto mail = ParsedMail::FromBytes(message);
  ASSERT_TRUE(mail);
  EXPECT_TRUE(SaveMailParts(*mail, dir, 1).empty());
  auto read = [&](const std::string& name) {
    std::ifstream in(dir + "/" + name);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  };
  EXPECT_EQ(read("MSG1_BODY1.TXT"), "hello body");
  EXPECT_EQ(read("MSG1_BODY3.TXT"), "text part 3");
  EXPECT_EQ(read("MSG1_BODY3_1.TXT"), "the attachment");
  EXPECT_EQ(read("MSG1_BODY1_1.TXT"), "second attachment");
  std::string cmd = "rm -rf '" + dir + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
}  // namespace tw::net
