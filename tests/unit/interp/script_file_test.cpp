// Script files the engine cannot or must not read: `tarnwick run` reports them and exits 1
// instead of aborting or reading without end.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "interp/script_file.h"
#include "interp/script_limits.h"
#include "support/engine_fixture.h"
#include "unit/startup/run_program.h"

namespace tw {
namespace {

using test::TempDir;

void MakeSparseFile(const std::string& path, off_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(ftruncate(fileno(f), size), 0);
  std::fclose(f);
}

TEST(ScriptFile, WhatCannotBeReadIsReportedAndTheRunFails) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo.scp").c_str(), 0600), 0);
  MakeSparseFile(dir.file("huge.scp"), static_cast<off_t>(kMaxScriptFileBytes) + 1);
  dir.write("long.scp", "SOWriteLn>first\n" + std::string(kMaxScriptLineBytes + 1, 'x') + "\nSOWriteLn>never\n");
  struct Case {
    std::string path;
    std::string why;  // what follows "Error Attempting to open : PATH"
  };
  const Case cases[] = {
      {dir.path(), ""},                                      // a folder
      {"/proc/self/mem", ""},                                // a regular file that cannot be read
      {"/dev/zero", ""},                                     // a device that never ends
      {dir.file("fifo.scp"), ""},                            // a FIFO nobody writes
      {dir.file("missing.scp"), ""},
      {dir.file("huge.scp"), " (a script file holds at most 64 MiB)"},
      {dir.file("long.scp"), " (line 2 is longer than 1 MiB)"},
  };
  for (const Case& c : cases) {
    test::ProgramOutcome r = test::RunProgram({TARNWICK_BINARY, "run", c.path}, dir.path());
    EXPECT_EQ(r.exitCode, 1) << c.path << "\n" << r.err;
    EXPECT_NE(r.err.find("Error Attempting to open : " + c.path + c.why), std::string::npos) << c.path << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.path;
  }
}

TEST(ScriptFile, LinesAtTheLimitAreRead) {
  TempDir dir;
  dir.write("edge.scp", "Let>x=" + std::string(kMaxScriptLineBytes - 6, 'y') + "\r\nSOWriteLn>ok\r\n");
  test::ProgramOutcome r = test::RunProgram({TARNWICK_BINARY, "run", dir.file("edge.scp")}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "ok\n");
}

TEST(ScriptFile, FirstLongLineCountsEveryKindOfLineEnd) {
  struct Case {
    std::string text;
    long line;
  };
  const Case cases[] = {
      {"abc", 0}, {"abcd", 1}, {"ab\r\nabcd", 2}, {"ab\rab\nabcd\n", 3}, {"abc\r\n\r\n\nabcde", 4}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstLongLine(c.text, 3), c.line) << c.text;
}

}  // namespace
}  // namespace tw
