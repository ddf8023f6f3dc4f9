// tarnwick check on small scripts, each holding one fault: the lines it prints and its status.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/engine_fixture.h"
#include "unit/startup/run_program.h"

namespace tw {
namespace {

// Small scripts are put through the check command, and what it prints is compared character for
// character, so a missing, extra or reordered message fails the case. The tables of cases go
// through RunCases, which gives each one its own folder and calls Check to run the program there;
// the last test calls the program directly for input it can't check at all. The expected statuses
// follow one rule: 0 when there are no messages or only warnings, 1 as soon as one message is an
// error, 2 when the script can't be opened or no file is named.
struct Case {
  const char* what;
  std::string script;                                      // a.scp, lines joined by "\n"
  // Written after a.scp, so an entry with that same name would replace the script.
  std::vector<std::pair<std::string, std::string>> files;  // further files beside it
  std::string expected;                                    // standard output
  int status;
};

// The name is passed without its folder, which is why expected messages begin with "a.scp:1:" and
// not with a temporary path that changes from run to run.
test::ProgramOutcome Check(const test::TempDir& dir, const std::string& name = "a.scp") {
  return test::RunProgram({TARNWICK_BINARY, "check", name}, dir.path());
}

// A new folder for each case keeps one case's lib.scp from satisfying an Include in the next. The
// checks are EXPECT, not ASSERT, so a failing case doesn't hide those after it; c.what tells which
// one failed, and the program's error output is added when the status is wrong.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    test::TempDir dir;
    dir.write("a.scp", c.script);
    for (const auto& [name, text] : c.files) dir.write(name, text);
    test::ProgramOutcome r = Check(dir);
    EXPECT_EQ(r.out, c.expected) << c.what;
    EXPECT_EQ(r.exitCode, c.status) << c.what << "\n" << r.err;
  }
}

// An unknown keyword is only a warning because the engine still runs the script: 'Frobnicate' does
// nothing, while 'SOWritLn' is taken for SOWrite. Parameters that would stop the run are errors:
// Position>b,s gives two where at least four are needed, so the status is 1. The VBScript case
// mixes both kinds, and its single error decides the status.
TEST(Check, KeywordsAndParameters) {
  RunCases({
      {"a clean script says nothing", "Let>x=1\nSOWriteLn>%x%\nIf>x=1\n  SOWrite>one\nElse\n  SOWrite>other\nEndIf\n", {}, "", 0},
      {"a keyword that is no command does nothing", "Frobnicate>x\nSOWriteLn>ok\n", {},
       "a.scp:1: warning: 'Frobnicate' is no command: the line does nothing\n", 0},
      {"a misspelled keyword runs as the command of its first letters", "SOWritLn>hi\n", {},
       "a.scp:1: warning: 'SOWritLn' is no command name: it runs as SOWrite (recognised by its first letters)\n", 0},
      {"a blank before '>' turns a word rule into the plain command", "WaitWindowOpen >Editor*\n", {},
       "a.scp:1: warning: 'WaitWindowOpen ' runs as Wait, not as WaitWindowOpen (no blank may stand before '>')\n", 0},
      {"fewer parameters than the minimum is the engine's run-time error", "Let>s=abc\nPosition>b,s\n", {},
       "a.scp:2: error: 'Position' has too few parameters: Missing parameters in function call (minimum of 4 "
       "expected)\n",
       1},
      {"OnEvent counts its commas as the dispatcher does", "OnEvent>KEY_DOWN,x\n", {},
       "a.scp:1: error: OnEvent needs 4 parameters: Missing parameters in function call.\n", 1},
      {"DDE is not available on Linux", "DDEPoke>srv,topic,item,data\n", {},
       "a.scp:1: error: DDE is not available on Linux\n", 1},
      {"VBScript is not available on Linux", "VBRun>Main\nVBSTART\nSub Main\nEnd Sub\nVBEND\n", {},
       "a.scp:1: error: VBScript is not available on Linux\n"
       "a.scp:2: warning: VBScript is not available on Linux: the block is skipped\n",
       1},
      {"comments, blank lines and data blocks are not commands",
       "// a note\n\n/*\nanything here\n*/\nLabelToVar>blk,v\n/*\nblk:\nraw text\n*/\n", {}, "", 0},
  });
}

// Targets are collected from the whole script and its included files before a jump is judged, so a
// label below the jump or inside lib.scp counts, but one inside a block comment doesn't. Names
// holding % are skipped, since their value is known only at run time. A missing include lowers the
// severity: GoSub>Helper without a target would be an error with status 1, but after
// Include>none.scp it is a warning with status 0, because the absent file might have held Helper.
// Messages for included text carry that file's name and line: lib.scp:2, not a position in a.scp.
TEST(Check, JumpsAndCalls) {
  RunCases({
      {"Goto to a missing label", "Goto>nowhere\n", {}, "a.scp:1: error: Goto>nowhere: no Label>nowhere in the script\n", 1},
      {"label names compare with case", "Label>Loop\nGoto>loop\n", {},
       "a.scp:2: error: Goto>loop: no Label>loop in the script\n", 1},
      {"a label inside a block comment is not found", "/*\nLabel>hidden\n*/\nGoto>hidden\n", {},
       "a.scp:4: error: Goto>hidden: no Label>hidden in the script\n", 1},
      {"GoSub to a missing subroutine", "GoSub>Missing,1,2\n", {},
       "a.scp:1: error: GoSub>Missing,1,2: no subroutine SRT>Missing in the script\n", 1},
      {"If labels may name a label or a subroutine",
       "Let>x=1\nIf>x=1,Here,Sub1\nIfFileExists>a.scp,Nope\nLabel>Here\nSRT>Sub1\nEND>Sub1\n", {},
       "a.scp:3: error: no Label>Nope or subroutine SRT>Nope in the script\n", 1},
      {"braced If conditions carry labels too", "If>{1=1},Gone\n", {},
       "a.scp:1: error: no Label>Gone or subroutine SRT>Gone in the script\n", 1},
      {"SkipLabel, OnEvent and ONERROR name existing targets",
       "SkipLabel>After\nOnEvent>KEY_DOWN,A,0,OnKey\nLet>ONERROR=Handler\n", {},
       "a.scp:1: error: SkipLabel>After: no Label>After in the script\n"
       "a.scp:2: error: OnEvent handler: no subroutine SRT>OnKey in the script\n"
       "a.scp:3: error: ONERROR handler: no subroutine SRT>Handler in the script\n",
       1},
      {"names with % are bound late and not checked", "Let>t=x\nGoto>%t%\nGoSub>Sub_%t%\n", {}, "", 0},
      {"subroutines and labels of an included file are found",
       "Include>lib.scp\nGoSub>Helper\nGoto>InLib\n",
       {{"lib.scp", "Label>InLib\nSRT>Helper\nEND>Helper\n"}}, "", 0},
      {"%SCRIPT_DIR% in an Include is the script's folder", "Include>%SCRIPT_DIR%/lib.scp\nGoSub>Helper\n",
       {{"lib.scp", "SRT>Helper\nEND>Helper\n"}}, "", 0},
      {"a fault in an included file is reported at its own line", "SOWrite>a\nInclude>lib.scp\n",
       {{"lib.scp", "SOWrite>b\nGoto>Elsewhere\n"}}, "lib.scp:2: error: Goto>Elsewhere: no Label>Elsewhere in the script\n", 1},
      {"an Include cycle is the run's error", "Include>b.scp\n",
       {{"b.scp", "Include>a.scp\n"}}, "b.scp:1: error: Include cycle: a.scp is already being included\n", 1},
      {"a missing included file does nothing, and names it might hold are only doubtful",
       "Include>none.scp\nGoSub>Helper\n", {},
       "a.scp:1: warning: Include file none.scp does not exist (relative names are read from the working "
       "folder): the line does nothing\n"
       "a.scp:2: warning: GoSub>Helper: no subroutine SRT>Helper in the script\n",
       0},
  });
}

TEST(Check, Blocks) {
  RunCases({
      {"If without EndIf", "Let>x=1\nIf>x=1\nSOWrite>y\n", {}, "a.scp:2: error: If without an EndIf below it\n", 1},
      {"EndIf and Else without If", "Else\nEndIf\n", {},
       "a.scp:1: error: Else without an If above it\na.scp:2: error: EndIf without an If above it\n", 1},
      {"an If with a label opens no block", "Let>x=1\nIf>x=1,L\nLabel>L\n", {}, "", 0},
      {"IfFileExists with only a false label opens no block; with ',,' it does",
       "IfFileExists>a.scp,,L\nIfFileExists>a.scp,,\nEndIf\nLabel>L\n", {}, "", 0},
      {"While without EndWhile, EndWhile without While", "While>1=1\nEndWhile\nEndWhile\nWhile>x=1\n", {},
       "a.scp:3: error: EndWhile without a While above it\na.scp:4: error: While without an EndWhile below it\n", 1},
      {"Repeat without Until and Until without Repeat", "Repeat>k\nLet>k=1\nUntil>j=1\n", {},
       "a.scp:1: error: Repeat>k has no Until>k below it\n"
       "a.scp:3: error: Until>j=1: no Repeat>j above it\n",
       1},
      {"SRT without END and END without SRT", "SRT>A\nLet>x=1\nEND>B\n", {},
       "a.scp:1: error: SRT>A has no END>A below it\n"
       "a.scp:3: error: END>B closes no subroutine (no SRT>B above it)\n",
       1},
      {"a block comment that never ends hides the rest of the script", "SOWrite>a\n/*\nSOWrite>b\n", {},
       "a.scp:2: error: block comment /* is never closed by */: the rest of the script never runs\n", 1},
      {"a data block that is not there, or has no end",
       "LabelToVar>none,v\nLabelToVar>open,v\n/*\nopen:\ntext\n", {},
       "a.scp:1: error: LabelToVar: no data block none: (a line 'none:') in the script\n"
       "a.scp:2: error: data block open: has no line holding */ below it: the block runs to the end of the script\n"
       "a.scp:3: error: block comment /* is never closed by */: the rest of the script never runs\n",
       1},
  });
}

// An expression without variables is compiled as written, and failure is an error. With variables,
// each reference is replaced by 1 first: {%a% + 1} becomes {1 + 1} and passes, {%a% >} becomes {1
// >} and fails. That failure stays a warning with status 0, because the real value could be text
// that makes the expression valid.
TEST(Check, Expressions) {
  RunCases({
      {"a braced condition that does not compile", "If>{NOSUCHFN(1)}\nEndIf\n", {},
       "a.scp:1: error: the expression {NOSUCHFN(1)} does not compile\n", 1},
      {"a braced Let value and a braced parameter", "Let>x={3 *}\nSOWrite>{\"a\" +}\n", {},
       "a.scp:1: error: the expression {3 *} does not compile\n"
       "a.scp:2: error: the expression {\"a\" +} does not compile\n",
       1},
      {"variables inside an expression are read as numbers, and a failure is only doubtful",
       "Let>x={%a% + 1}\nWhile>{%a% >}\nEndWhile\n", {},
       "a.scp:2: warning: the expression {1 >} (variables read as 1) does not compile\n", 0},
      {"good expressions say nothing", "Let>x={(1 + 2) * 3}\nIf>{UPPER(\"a\") = \"A\"}\nEndIf\n", {}, "", 0},
  });
}

TEST(Check, WordsReadAsVariables) {
  RunCases({
      {"a date part that a Let also names is the variable's value",
       "Let>d=5\nDateAdd>2026-01-01,d,3,r\n", {},
       "a.scp:2: warning: 'd' in DateAdd is read as the variable d (set on line 1), not as the date part: write %d% "
       "if the variable is meant, else rename it\n",
       0},
      {"a text to type that a Let names is typed as the variable's value", "Send>X\nLet>x=181\n", {},
       "a.scp:1: warning: 'X' in Send is read as the variable X (set on line 2), not as the text to type: write %X% "
       "if the variable is meant, else rename it\n",
       0},
      {"a date part no command knows", "DateDiff>2026-01-01,2026-02-01,X,r\nDateAdd>2026-01-01,Q,3,r\n", {},
       "a.scp:1: warning: 'X' is no date part DateDiff knows (DWMY): the result is 0\n"
       "a.scp:2: warning: 'Q' is no date part DateAdd knows (DWMY): the date stays as it is\n",
       0},
      {"a wait that is no number", "Wait>abc\n", {},
       "a.scp:1: warning: 'abc' is no number of seconds and no variable the script sets: Wait waits not at all\n", 0},
      {"references, known parts, numbers and variables set for the purpose say nothing",
       "Let>n=2\nWait>n\nWait>0.5\nDateAdd>2026-01-01,Days,%n%,r\nDateDiff>2026-01-01,2026-02-01,m,r\nSend>%n%\n"
       "Send>plain words\n",
       {}, "", 0},
  });
}

// Status 2 keeps "nothing could be checked" apart from "faults were found", which is 1. Here the
// messages are looked for in the error output, not in standard output where the findings go.
TEST(Check, UsageAndUnreadableFiles) {
  test::TempDir dir;
  // The folder is still empty, so none.scp can't be opened.
  test::ProgramOutcome none = Check(dir, "none.scp");
  EXPECT_EQ(none.exitCode, 2);
  // Only part of the text is searched for, so other words around it don't break the test.
  EXPECT_NE(none.err.find("Error Attempting to open : none.scp"), std::string::npos) << none.err;
  // Called without Check, which would always add a file name.
  test::ProgramOutcome usage = test::RunProgram({TARNWICK_BINARY, "check"}, dir.path());
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_NE(usage.err.find("usage: tarnwick check FILE.scp"), std::string::npos) << usage.err;
}

}  // namespace
}  // namespace tw
