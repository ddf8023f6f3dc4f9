// Reading lines by number: every line of files in each encoding and line-end mix, in any order,
// against the whole-file reading of the same bytes; changed files; odd files.
#include "commands/files/files_lines.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <algorithm>
#include <random>

#include "commands/files/files_text.h"
#include "interp/text.h"
#include "support/engine_fixture.h"

namespace tw::files {
namespace {

// Lines of many lengths (up to 1,200 bytes: the file spans several 64 KiB reads and 16 KiB
// checkpoints) with every kind of line end; `withFinalEnd` chooses whether the last has one.
std::string MixedText(size_t lines, bool withFinalEnd) {
  std::string s;
  const char* ends[] = {"\n", "\r\n", "\r", "\n\n", "\r\r\n"};
  for (size_t i = 0; i < lines; ++i) {
    s += "line " + std::to_string(i) + " " + std::string(i * 37 % 1200, static_cast<char>('a' + i % 26));
    if (i % 97 == 0) s += "\xC3\xA9\xE9";  // a valid "é" and an invalid byte
    if (i + 1 < lines || withFinalEnd) s += ends[i % 5];
  }
  return s;
}

std::string Encode(const std::string& utf8, const std::string& bom) {
  if (bom == "\xFF\xFE") return bom + Utf8ToUtf16(utf8, false);
  if (bom == "\xFE\xFF") return bom + Utf8ToUtf16(utf8, true);
  return bom + utf8;
}

// Files written a moment ago are never remembered (see files_lines.h); moving the modification
// time an hour back lets the reader keep what it learns, as it does for any settled file.
void Settle(const std::string& path, time_t when = time(nullptr) - 3600) {
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void ExpectAllLines(const std::string& path, const std::vector<std::string>& expected,
                    std::vector<int64_t> order) {
  for (int64_t n : order) {
    LineResult r = ReadLine(path, n);
    if (n <= static_cast<int64_t>(expected.size())) {
      ASSERT_EQ(r.status, LineStatus::Ok) << "line " << n;
      ASSERT_EQ(r.text, expected[n - 1]) << "line " << n;
    } else {
      ASSERT_EQ(r.status, LineStatus::Eof) << "line " << n;
    }
  }
}

TEST(FilesReadLine, EveryLineInEveryEncodingAndOrder) {
  test::TempDir t;
  for (const std::string bom : {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
    for (bool finalEnd : {false, true}) {
      ClearLineCache();
      std::string text = MixedText(300, finalEnd);
      // ANSI files carry the invalid byte; UTF-16 files only what UTF-16 can say
      std::string utf8 = bom.size() == 2 ? BytesToUtf8(text) : text;
      std::string bytes = Encode(utf8, bom);
      t.write("f.txt", bytes);
      Settle(t.file("f.txt"));
      std::vector<std::string> expected = SplitLines(DecodeTextFile(bytes));
      ASSERT_GT(expected.size(), 300u);
      int64_t count = static_cast<int64_t>(expected.size());
      std::vector<int64_t> forward, backward, shuffled;
      for (int64_t n = 1; n <= count + 2; ++n) forward.push_back(n);
      backward.assign(forward.rbegin(), forward.rend());
      shuffled = forward;
      std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(42));
      SCOPED_TRACE("bom size " + std::to_string(bom.size()) + (finalEnd ? " final end" : ""));
      ExpectAllLines(t.file("f.txt"), expected, backward);  // far lines first, from scratch
      ClearLineCache();
      ExpectAllLines(t.file("f.txt"), expected, forward);
      ExpectAllLines(t.file("f.txt"), expected, shuffled);
    }
  }
}

TEST(FilesReadLine, SmallFilesAndLineEnds) {
  test::TempDir t;
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {""s, {}},
      {"\n"s, {""}},
      {"a"s, {"a"}},
      {"a\n"s, {"a"}},
      {"a\r\n\r\nb"s, {"a", "", "b"}},
      {"a\rb\r"s, {"a", "b"}},
      {"\xEF\xBB\xBF"s, {}},
      {"\xFF\xFE"s, {}},
      {"\xFF\xFE" "a\0\r\0\n\0b\0"s, {"a", "b"}},
      {"\xFF\xFE" "a\0b"s, {"a"}},  // an odd last byte is no character
  };
  int i = 0;
  for (const Case& c : cases) {
    std::string name = "s" + std::to_string(i++);
    t.write(name, c.bytes);
    for (size_t n = 1; n <= c.lines.size() + 1; ++n) {
      LineResult r = ReadLine(t.file(name), static_cast<int64_t>(n));
      if (n <= c.lines.size()) {
        EXPECT_EQ(r.status, LineStatus::Ok) << name << " line " << n;
        EXPECT_EQ(r.text, c.lines[n - 1]) << name << " line " << n;
      } else {
        EXPECT_EQ(r.status, LineStatus::Eof) << name << " line " << n;
      }
    }
  }
}

TEST(FilesReadLine, CrLfAcrossReads) {
  // The reader takes 64 KiB at a time from the first line on: here a CR ends each read and its
  // LF begins the next; counted twice, the lines would shift.
  test::TempDir t;
  std::string ansi = "X";
  std::string utf16 = "\xFF\xFEX";
  utf16 += '\0';
  for (int i = 0; i < 100000; ++i) {
    ansi += "\r\n";
    utf16 += std::string("\r\0\n\0", 4);
  }
  for (const std::string& bytes : {ansi, utf16}) {
    ClearLineCache();
    t.write("f", bytes);
    Settle(t.file("f"));
    LineResult r = ReadLine(t.file("f"), 100000);
    EXPECT_EQ(r.status, LineStatus::Ok);
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(ReadLine(t.file("f"), 100001).status, LineStatus::Eof);
    EXPECT_EQ(ReadLine(t.file("f"), 1).text, "X");
  }
}

TEST(FilesReadLine, ChangedFileIsReadAfresh) {
  // Every version gets the same modification time, as on a file system whose clock did not
  // move between the writes: the size and the change time still tell the versions apart.
  test::TempDir t;
  const time_t when = time(nullptr) - 3600;
  t.write("f", "one\ntwo\nthree\n");
  Settle(t.file("f"), when);
  EXPECT_EQ(ReadLine(t.file("f"), 2).text, "two");
  EXPECT_EQ(ReadLine(t.file("f"), 4).status, LineStatus::Eof);
  t.write("f", "uno\ndos\ntres\n");  // the same size
  Settle(t.file("f"), when);
  EXPECT_EQ(ReadLine(t.file("f"), 2).text, "dos");
  t.write("f", "uno\ndos\ntres\ncuatro\n");  // grown
  Settle(t.file("f"), when);
  EXPECT_EQ(ReadLine(t.file("f"), 4).text, "cuatro");
  t.write("g", "other\n");
  Settle(t.file("g"), when);
  ASSERT_EQ(rename(t.file("g").c_str(), t.file("f").c_str()), 0);  // replaced
  EXPECT_EQ(ReadLine(t.file("f"), 1).text, "other");
  EXPECT_EQ(ReadLine(t.file("f"), 2).status, LineStatus::Eof);
  // a file written just now is read afresh every time
  t.write("f", "a\nb\n");
  EXPECT_EQ(ReadLine(t.file("f"), 2).text, "b");
  t.write("f", "a\nc\n");
  EXPECT_EQ(ReadLine(t.file("f"), 2).text, "c");
}

TEST(FilesReadLine, OddFiles) {
  test::TempDir t;
  EXPECT_EQ(ReadLine(t.file("missing"), 1).status, LineStatus::NoFile);
  EXPECT_EQ(ReadLine(t.path(), 1).status, LineStatus::NoFile);  // a folder
  EXPECT_EQ(ReadLine(t.file("missing/x"), 1).status, LineStatus::NoFile);
  // binary content: NUL bytes and invalid UTF-8 come back as text
  std::string bin;
  for (int i = 0; i < 256; ++i) bin += static_cast<char>(i == 10 || i == 13 ? 0 : i);
  t.write("bin", bin + "\n" + bin);
  LineResult r = ReadLine(t.file("bin"), 2);
  ASSERT_EQ(r.status, LineStatus::Ok);
  EXPECT_EQ(r.text, BytesToUtf8(bin));
  // a file without a size of its own
  r = ReadLine("/proc/self/status", 1);
  EXPECT_EQ(r.status, LineStatus::Ok);
  EXPECT_EQ(r.text.substr(0, 5), "Name:");
  // the stop request ends a search
  t.write("big", std::string(300000, 'x') + "\nlast\n");
  ClearLineCache();
  EXPECT_EQ(ReadLine(t.file("big"), 2, [] { return true; }).status, LineStatus::Stopped);
  EXPECT_EQ(ReadLine(t.file("big"), 2).text, "last");
}

}  // namespace
}  // namespace tw::files
