// The engine's exit status tells whether it did what it was asked: unreadable scripts, unknown
// verbs and options, --version and --fail-on-error.
#include <gtest/gtest.h>

#include <csignal>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "unit/startup/run_program.h"

namespace tw {
namespace {

// Status 1 means the script could not be opened, 2 that the command line was not understood.
// Either way the explanation goes to standard error and standard output stays empty.
TEST(ExitStatus, UsageAndUnreadableScripts) {
  test::TempDir dir;
  // The folder carries a script's extension and does exist, so neither the name nor a bare
  // existence check is enough to refuse it.
  std::filesystem::create_directory(dir.file("folder.scp"));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string errContains;
  } cases[] = {
      {"a script that does not exist", {"run", "nosuch.scp"}, 1, "Error Attempting to open : nosuch.scp"},
      {"a folder is no script", {"run", "folder.scp"}, 1, "Error Attempting to open : folder.scp"},
      {"an unknown verb", {"frobnicate"}, 2, "usage: tarnwick run"},
      {"a script name given as a verb", {"nosuch.scp"}, 2, "usage: tarnwick run"},
      {"an unknown long option", {"--bogus"}, 2, "usage: tarnwick run"},
      {"an unknown option of run", {"run", "--bogus", "a.scp"}, 2, "usage: tarnwick run"},
      {"run without a script", {"run"}, 2, "usage: tarnwick run"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{TARNWICK_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    test::ProgramOutcome r = test::RunProgram(argv, dir.path());
    EXPECT_EQ(r.exitCode, c.status) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.errContains), std::string::npos) << c.what << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.what;
  }
}

TEST(ExitStatus, Version) {
  test::TempDir dir;
  test::ProgramOutcome r = test::RunProgram({TARNWICK_BINARY, "--version"}, dir.path());
  EXPECT_EQ(r.exitCode, 0);
  // regex_match must cover the whole output, so a second line or a missing line end fails too.
  EXPECT_TRUE(std::regex_match(r.out, std::regex("tarnwick [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << r.out;
}

// --fail-on-error ends a run that reported script errors with 1, unless the script set the exit
// code itself; without the option errors leave the status alone.
TEST(ExitStatus, FailOnError) {
  test::TempDir dir;
  // Position>a is the line that reports an error. IGNOREERRORS=1 lets the run go on past it, so
  // the last line is reached and the status comes from the option or from Exit, not from an
  // aborted run.
  const std::string failing = "Let>IGNOREERRORS=1\nPosition>a\nLet>x=1\n";
  struct Case {
    const char* what;
    std::string script;
    bool option;
    int status;
  } cases[] = {
      {"errors, with the option", failing, true, 1},
      {"errors, without the option", failing, false, 0},
      {"errors, then Exit>0", "Let>IGNOREERRORS=1\nPosition>a\nExit>0\n", true, 0},
      {"errors, then Exit>4", "Let>IGNOREERRORS=1\nPosition>a\nExit>4\n", true, 4},
      {"no errors, with the option", "Let>x=1\n", true, 0},
      {"no errors, Exit>2", "Exit>2\n", true, 2},
  };
  for (const Case& c : cases) {
    // Each row overwrites the same a.scp, so the rows must run one after another.
    dir.write("a.scp", c.script);
    std::vector<std::string> argv{TARNWICK_BINARY, "run"};
    if (c.option) argv.push_back("--fail-on-error");
    argv.push_back("a.scp");
    test::ProgramOutcome r = test::RunProgram(argv, dir.path());
    EXPECT_EQ(r.exitCode, c.status) << c.what << "\n" << r.err;
  }
}

TEST(ExitStatus, AStoppedRunSaysSo) {
  // A run ended by a signal says what stopped it; --fail-on-error gives it a status of its own.
  test::TempDir dir;
  // The script creates started.txt before it waits, which tells the test that the run has begun.
  // The last line would print only if the signal failed to end the run.
  dir.write("a.scp", "WriteLn>started.txt,r,go\nWait>60\nSOWriteLn>not reached\n");
  struct Case {
    int signal;
    bool option;
    int status;
    const char* says;
  } cases[] = {
      {SIGTERM, true, 3, "tarnwick: the run was stopped by SIGTERM"},
      {SIGINT, false, 0, "tarnwick: the run was stopped by Ctrl+C (SIGINT)"},
  };
  for (const Case& c : cases) {
    // Without this the second row would find the first row's marker and send its signal before its
    // own script had started.
    std::filesystem::remove(dir.file("started.txt"));
    std::vector<std::string> argv{TARNWICK_BINARY, "run"};
    if (c.option) argv.push_back("--fail-on-error");
    argv.push_back("a.scp");
    test::ProgramOutcome r = test::RunProgram(argv, dir.path(), [&](pid_t pid) {
      // Polls for at most 600 * 50 ms = 30 s, well inside the script's 60 s wait. The signal is
      // sent even when the marker never appears, so a broken start cannot leave the child running
      // its full course.
      for (int i = 0; i < 600 && !std::filesystem::exists(dir.file("started.txt")); ++i) usleep(50000);
      kill(pid, c.signal);
    });
    EXPECT_EQ(r.exitCode, c.status) << c.says << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace tw
