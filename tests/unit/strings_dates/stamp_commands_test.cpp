// TimeStamp and DateStamp: appended lines of the right shape, existing content kept.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/engine_fixture.h"

namespace tw {
namespace {

// Runs the stamp commands through real scripts and checks the files they leave. Each command
// appends one line of stamp, " - " and text. The clock is unknown, so patterns check the form,
// while the text and the earlier content must match exactly.
TEST(StampCommands, AppendTimeStampedLines) {
  test::TempDir dir;
  const std::string file = dir.file("stamps.log");
  dir.write("stamps.log", "kept\n");
  test::ScriptOutcome r = test::RunScriptText("Let>f=" + file +
                                              "\r\n"
                                              "TimeStamp>%f%,started\r\n"
                                              "DateStamp>%f%,two, words\r\n");
  EXPECT_EQ(r.boxes, "");
  const std::string content = dir.read("stamps.log");
  // Milliseconds follow a colon, and the comma in "two, words" belongs to the text instead of
  // starting another parameter.
  EXPECT_TRUE(std::regex_match(content, std::regex("kept\n"
                                                   "\\d{2}:\\d{2}:\\d{2}:\\d{3} - started\n"
                                                   "\\d{4}-\\d{2}-\\d{2}:\\d{2}:\\d{2}:\\d{2}:\\d{3} - two, words\n")))
      << content;
}

TEST(StampCommands, CreateTheFileAndReportOneThatCannotBeWritten) {
  test::TempDir dir;
  // IGNOREERRORS is set before the failing DateStamp so that the script goes on and can print
  // LAST_ERROR.
  test::ScriptOutcome r = test::RunScriptText("TimeStamp>" + dir.file("new.log") +
                                              ",x\r\n"
                                              "Let>IGNOREERRORS=1\r\n"
                                              "DateStamp>" + dir.path() + "/missing/folder.log,x\r\n"
                                              "SOWriteLn>%LAST_ERROR%\r\n");
  EXPECT_TRUE(std::regex_match(dir.read("new.log"), std::regex("\\d{2}:\\d{2}:\\d{2}:\\d{3} - x\n")));
  EXPECT_EQ(r.out, "Cannot write to file " + dir.path() + "/missing/folder.log: No such file or directory\n");
}

}  // namespace
}  // namespace tw
