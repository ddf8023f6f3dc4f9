// Whole files: reading with and without byte-order marks, appending lines in each encoding,
// joining files, comma-separated lines.
#include "commands/files/files_text.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/engine_fixture.h"

namespace tw::files {
namespace {

using namespace std::string_literals;

TEST(FilesCsv, LineTable) {
  struct Case {
    const char* line;
    std::vector<std::string> fields;
  } cases[] = {
      {"a,\"b,c\",d", {"a", "b,c", "d"}},
      {"", {}},
      {"one", {"one"}},
      {",", {"", ""}},
      {"a,", {"a", ""}},
      {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
      {"\"\"", {""}},
      {" a , b ", {" a ", " b "}},  // blanks are kept
      {"\"open", {"open"}},          // an unclosed quote runs to the end
      {"\"q\"tail,z", {"qtail", "z"}},
      {"mid\"quote,z", {"mid\"quote", "z"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCsvLine(c.line), c.fields) << c.line;
}

TEST(FilesReadText, ByteOrderMarksAndPlainBytes) {
  test::TempDir t;
  t.write("plain", "a\nb\r\n\xE9\0z"s);
  ReadResult r = ReadFileText(t.file("plain"));
  ASSERT_EQ(r.status, ReadStatus::Ok);
  EXPECT_EQ(r.text, "a\nb\r\n\xC3\xA9\0z"s);  // unchanged but for the Windows-1252 byte
  t.write("bom", "\xEF\xBB\xBF" "a\nb");
  EXPECT_EQ(ReadFileText(t.file("bom")).text, "a\r\nb\r\n");
  t.write("le", "\xFF\xFEh\0i\0\n\0"s);
  EXPECT_EQ(ReadFileText(t.file("le")).text, "hi\r\n");
  EXPECT_EQ(ReadFileText(t.file("none")).status, ReadStatus::NoFile);
  EXPECT_EQ(ReadFileText(t.path()).status, ReadStatus::NoFile);
  r = ReadFileText("/proc/self/status");  // no size of its own
  EXPECT_EQ(r.status, ReadStatus::Ok);
  EXPECT_EQ(r.text.substr(0, 5), "Name:");
}

TEST(FilesReadText, TooLargeIsAnError) {
  test::TempDir t;
  int fd = open(t.file("huge").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kMaxWholeFileBytes + 1)), 0);  // sparse
  close(fd);
  ReadResult r = ReadFileText(t.file("huge"));
  EXPECT_EQ(r.status, ReadStatus::Error);
  EXPECT_EQ(r.error, EFBIG);
}

TEST(FilesWriteLine, EncodingsAndLineEnds) {
  test::TempDir t;
  // plain: UTF-8 with LF
  EXPECT_EQ(WriteLine(t.file("u8"), "h\xC3\xA9", false, false), "0");
  EXPECT_EQ(WriteLine(t.file("u8"), "x", false, true), "0");
  EXPECT_EQ(t.read("u8"), "h\xC3\xA9\nx");
  // UNICODE: a new file gets FF FE, CR LF, and keeps UTF-16 without the setting
  EXPECT_EQ(WriteLine(t.file("u16"), "h\xC3\xA9", true, false), "0");
  EXPECT_EQ(WriteLine(t.file("u16"), "\xF0\x9F\x98\x80", false, false), "0");
  EXPECT_EQ(t.read("u16"), "\xFF\xFEh\0\xE9\0\r\0\n\0\x3D\xD8\x00\xDE\r\0\n\0"s);
  // a UTF-16 BE file stays BE
  t.write("be", "\xFE\xFF\0a"s);
  EXPECT_EQ(WriteLine(t.file("be"), "b", false, true), "0");
  EXPECT_EQ(t.read("be"), "\xFE\xFF\0a\0b"s);
  // failures
  EXPECT_EQ(WriteLine(t.file("no/such"), "x", false, false), std::to_string(ENOENT));
  EXPECT_EQ(WriteLine(t.file("no/such"), "x", true, false), std::to_string(ENOENT)) << "UTF-16 too";
  EXPECT_EQ(WriteLine(t.path(), "x", false, false), std::to_string(EISDIR));
}

TEST(FilesAppend, JoinsAndMayReplaceAnInput) {
  test::TempDir t;
  t.write("a", "first\n");
  t.write("b", "second\n");
  EXPECT_EQ(AppendFiles(t.file("a"), t.file("b"), t.file("c")), 13);
  EXPECT_EQ(t.read("c"), "first\nsecond\n");
  EXPECT_EQ(AppendFiles(t.file("a"), t.file("b"), t.file("a")), 13);  // the first input replaced
  EXPECT_EQ(t.read("a"), "first\nsecond\n");
  EXPECT_EQ(AppendFiles(t.file("b"), t.file("b"), t.file("b")), 14);
  EXPECT_EQ(t.read("b"), "second\nsecond\n");
  EXPECT_EQ(AppendFiles(t.file("missing"), t.file("b"), t.file("d")), -1);
  EXPECT_EQ(AppendFiles(t.file("b"), t.path(), t.file("d")), -1);  // a folder is no file
  EXPECT_EQ(AppendFiles(t.file("a"), t.file("b"), t.file("no/d")), -1);
  struct stat st;
  EXPECT_NE(stat(t.file("d").c_str(), &st), 0);
  EXPECT_EQ(t.read("a"), "first\nsecond\n");
}

}  // namespace
}  // namespace tw::files
