// File commands whose fixtures a script cannot make: set modification times, huge files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "commands/files/files_lines.h"
#include "commands/files/files_text.h"
#include "support/engine_fixture.h"

namespace tw {
namespace {

using test::RunScriptText;
using test::TempDir;

void SetTime(const std::string& path, time_t t) {
  struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A local time stamp with the given second (the date is in the middle of 2021).
time_t LocalTimeWithSecond(int second) {
  std::tm tm{};
  tm.tm_year = 121;
  tm.tm_mon = 5;
  tm.tm_mday = 15;
  tm.tm_hour = 13;
  tm.tm_min = 7;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

TEST(FilesCommands, FileDateAndTimeUseTheTwoSecondFormat) {
  TempDir t;
  t.write("odd.txt", "x");
  SetTime(t.file("odd.txt"), LocalTimeWithSecond(9));
  test::ScriptOutcome r = RunScriptText("FileDate>" + t.file("odd.txt") + ",d\nFileTime>" +
                                        t.file("odd.txt") + ",t\nSOWriteLn>%d% %t%\n");
  EXPECT_EQ(r.out, "20210615 130708\n");
}

TEST(FilesCommands, OldestAndNewestLookAtFilesOnly) {
  TempDir t;
  t.write("b.txt", "");
  t.write("c.txt", "");
  t.write("d.txt", "");
  ASSERT_EQ(mkdir(t.file("a.dir").c_str(), 0755), 0);
  SetTime(t.file("a.dir"), 1000000000);  // the oldest and the first entry, but a folder
  SetTime(t.file("b.txt"), 1500000000);
  SetTime(t.file("c.txt"), 1400000000);
  SetTime(t.file("d.txt"), 1400000001);  // the same two-second step as c.txt: c stays
  test::ScriptOutcome r = RunScriptText("GetOldestFile>" + t.path() + "/*,o\nGetNewestFile>" + t.path() +
                                    "/*,n\nSOWriteLn>%o%\nSOWriteLn>%n%\n");
  EXPECT_EQ(r.out, t.file("c.txt") + "\n" + t.file("b.txt") + "\n");
}

TEST(FilesCommands, HugeFilesGiveClearResults) {
  TempDir t;
  // one line longer than any line handed out; sparse, so it costs no disk
  int fd = open(t.file("huge.bin").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(files::kMaxLineBytes + 16)), 0);
  close(fd);
  files::ClearLineCache();
  test::ScriptOutcome r = RunScriptText("Let>all=kept\nReadFile>" + t.file("huge.bin") +
                                        ",all\nSOWriteLn>%all%\nReadLn>" + t.file("huge.bin") +
                                        ",1,line\nSOWriteLn>%line%\n");
  EXPECT_EQ(r.out, "kept\n##ERR## - Code : 27\n");
  EXPECT_NE(r.boxes.find("Error reading file: File too large"), std::string::npos) << r.boxes;
}

TEST(FilesCommands, ReadLnSeesLinesWrittenSinceTheLastRead) {
  TempDir t;
  std::string f = t.file("log.txt");
  test::ScriptOutcome r = RunScriptText(
      "WriteLn>" + f + ",r,one\nReadLn>" + f + ",2,a\nWriteLn>" + f + ",r,two\nReadLn>" + f +
      ",2,b\nSOWriteLn>%a% %b%\n");
  EXPECT_EQ(r.out, "##EOF## two\n");
}

}  // namespace
}  // namespace tw
