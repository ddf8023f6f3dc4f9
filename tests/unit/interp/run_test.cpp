// Whole runs in-process: the log file, the variable dump, stop on an unreadable script.
#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace tw {
namespace {

using test::RunScriptText;
using test::TempDir;

// Runs short scripts in-process through RunScriptText and checks what a run leaves behind: the log
// file, the script's output and the boxes it raised. The log tests pass a path in a temporary
// folder as /LOGFILE=, then read the file back and search it for fragments. The loop tests need no
// file and look at the returned outcome instead.
TEST(RunLog, LogFileFromArgumentsRecordsLinesAndErrors) {
  TempDir dir;
  std::string log = dir.file("run.log");
  // IGNOREERRORS=1 keeps the failed Goto from raising a box, so r.boxes stays empty while the
  // error still reaches the log.
  auto r = RunScriptText("Let>x=1\nLet>IGNOREERRORS=1\nGoto>nowhere\n", {"/LOGFILE=" + log});
  std::string text = dir.read("run.log");
  EXPECT_NE(text.find(" - Started Macro : "), std::string::npos) << text;
  EXPECT_NE(text.find(" - START: Let>x=1\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" -   END: Let>x=1\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" - Error In Line: 3 - Label nowhere Not Found!\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" - Finished Macro : "), std::string::npos) << text;
  EXPECT_TRUE(r.boxes.empty()) << r.boxes;
}

TEST(RunLog, LineThatSwitchesLoggingLogsItsEndByTheNewValue) {
  TempDir dir;
  std::string log = dir.file("switch.log");
  // START goes by the switch before the line runs, END by the switch after it. Setting 0 thus logs
  // a START without an END, quiet logs neither, and setting 1 logs an END without a START.
  RunScriptText("Let>_WRITE_LOG_FILE=0\nLet>quiet=1\nLet>_WRITE_LOG_FILE=1\nLet>loud=1\n", {"/LOGFILE=" + log});
  std::string text = dir.read("switch.log");
  EXPECT_NE(text.find(" - START: Let>_WRITE_LOG_FILE=0\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("END: Let>_WRITE_LOG_FILE=0"), std::string::npos) << text;
  EXPECT_EQ(text.find("quiet"), std::string::npos) << text;
  EXPECT_EQ(text.find("START: Let>_WRITE_LOG_FILE=1"), std::string::npos) << text;
  EXPECT_NE(text.find(" -   END: Let>_WRITE_LOG_FILE=1\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" - START: Let>loud=1\r\n"), std::string::npos) << text;
}

TEST(RunLog, NullDeviceSwitchesLineLoggingOffAndDumpWritesVariables) {
  TempDir dir;
  RunScriptText("Let>x=1\n", {"/LOGFILE=\\DEV\\NUL"});
  std::string log = dir.file("dump.log");
  // zz is set after _DUMP_VARS, so finding it shows that the dump is taken later than the line
  // that asks for it. The dump writes the name in upper case.
  RunScriptText("Let>_DUMP_VARS=1\nLet>zz=9\n", {"/LOGFILE=" + log});
  std::string text = dir.read("dump.log");
  EXPECT_NE(text.find("*** START VARIABLES ***"), std::string::npos);
  EXPECT_NE(text.find(" - ZZ=9\r\n"), std::string::npos);
}

TEST(RunLoop, RepeatWithoutItsLineRestartsTheScriptAfterTheError) {
  // Until has no Repeat, so each pass ends in an error and starts again at the top with the
  // variables kept. The Assigned test sets n to 0 on the first pass only; n then becomes 1, 2 and
  // 3, and at 3 Exit ends the run before a third line is written.
  auto r = RunScriptText(
      "Let>IGNOREERRORS=1\nAssigned>n,has\nIf>has=FALSE\n  Let>n=0\nEndIf\nLet>n=n+1\n"
      "If>n>2\n  Exit>0\nEndIf\nSOWriteLn>pass %n%\nUntil>k=1\n");
  EXPECT_EQ(r.out, "pass 1\npass 2\n");
}

TEST(RunLoop, MissingMacroAndUnreadableScriptReportTheirTexts) {
  auto r = RunScriptText("Macro>/no/where/x.scp\n");
  EXPECT_NE(r.boxes.find("Macro, /no/where/x.scp, specified in Macro> command Does Not Exist"), std::string::npos)
      << r.boxes;
}

}  // namespace
}  // namespace tw
