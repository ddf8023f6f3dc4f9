// The processes family run through whole scripts: starting programs and documents, process
// tests, waits and ends, and the session request (against stand-in tools only).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "commands/processes/process_list.h"
#include "commands/processes/spawn.h"
#include "interp/engine.h"
#include "interp/text.h"
#include "support/engine_fixture.h"
#include "unit/processes/process_fixtures.h"

namespace tw {
namespace {

using test::RunScriptText;
using test::ScriptOutcome;

// PATH with `first` in front of the usual folders.
std::string PathWith(const std::string& first) { return first + ":/usr/bin:/bin"; }

// Requests the stop as Ctrl+C does, after a while, from another thread.
class StopLater {
 public:
  // The thread starts counting at once, so the object is created just before the script runs and
  // the delay has to cover the script's start.
  explicit StopLater(int ms) : m_thread([ms] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    Engine::RequestStopFromSignal();
  }) {}
  // The join holds the end of the scope until the request has been made, so the thread cannot
  // outlive the test and stop a later script.
  ~StopLater() { m_thread.join(); }

 private:
  std::thread m_thread;
};

TEST(RunProgram, ResultsOfStartsAndWaits) {
  struct Case {
    std::string script;
    std::string out;
  };
  // The third shell kills itself with signal 9 and is reported as 128 + 9 = 137. The last two
  // cases take the command from a variable and put blanks in front of it.
  const Case cases[] = {
      {"Let>RP_WAIT=1\nRun>sh -c \"exit 3\"\n", "3\n"},
      {"Let>RP_WAIT=1\nRun>sh -c \"exit 0\"\n", "0\n"},
      {"Let>RP_WAIT=1\nRun>sh -c \"kill -9 $$\"\n", "137\n"},
      // A program that ends within the settle time of a wait for input gives its exit code.
      {"Let>RP_WAIT=2\nRun>sh -c \"exit 4\"\n", "4\n"},
      {"Let>RP_WAIT=1\nLet>cmd=sh -c \"exit 6\"\nRun>%cmd%\n", "6\n"},
      {"Let>RP_WAIT=1\nRun>  sh -c \"exit 7\"\n", "7\n"},
  };
  for (const Case& c : cases) {
    ScriptOutcome r = RunScriptText(c.script + "SOWriteLn>%RP_RESULT%\n");
    EXPECT_EQ(r.out, c.out) << c.script;
    // A program's non-zero exit code is a result, not a failed start, so no message box appears.
    EXPECT_EQ(r.boxes, "") << c.script;
  }
}

TEST(RunProgram, WithoutWaitTheResultIsStillActive) {
  test::TempDir dir;
  test::UniqueSleep sleeper(dir.path());
  ScriptOutcome r = RunScriptText("Run>" + sleeper.path() + " 300\nSOWriteLn>%RP_RESULT%\n");
  // 259 is the value Windows uses for a process that is still active; scripts see the same number
  // here.
  EXPECT_EQ(r.out, "259\n");
  // The program outlives the script that started it. The sleeper's destructor ends it after the
  // test.
  EXPECT_EQ(FindProcesses(sleeper.path()).size(), 1u);
}

TEST(RunProgram, ArgumentsAreSplitWithoutAShell) {
  test::TempDir dir;
  test::WriteRecorder(dir.file("rec"), dir.file("args"));
  // Without the C++ escapes the arguments are "a b" c\"d "" $HOME *. A shell would replace $HOME
  // and the star with other text, so finding them unchanged in the record shows that none took
  // part.
  ScriptOutcome r = RunScriptText("Let>RP_WAIT=1\nRun>\"" + dir.file("rec") +
                                  "\" \"a b\" c\\\"d \"\" $HOME *\nSOWriteLn>%RP_RESULT%\n");
  EXPECT_EQ(r.out, "0\n");
  // The recorder writes one argument per line, so the empty argument shows up as the blank third
  // line.
  EXPECT_EQ(dir.read("args"), "a b\nc\"d\n\n$HOME\n*\n");
}

TEST(RunProgram, StartFailures) {
  struct Case {
    std::string script;
    std::string out;
    bool box;
  };
  const std::string missing = "Run>tarnwick-no-such-program-xyz arg\n";
  const std::string message = "Error Executing tarnwick-no-such-program-xyz arg (2:No such file or directory)";
  // The result is -1 and the system error number: 2 for a missing file, 13 for a folder that
  // cannot be executed. With RP_DISPLAYERROR=0 there is no box and LAST_ERROR stays unset, so its
  // name is printed as written.
  const Case cases[] = {
      {"Let>RP_WAIT=1\n" + missing, "-1:2\n" + message + "\n", true},
      {missing, "-1:2\n" + message + "\n", true},
      {"Let>RP_DISPLAYERROR=0\n" + missing, "-1:2\n%LAST_ERROR%\n", false},
      {"Let>RP_DISPLAYERROR=1\n" + missing, "-1:2\n" + message + "\n", true},
      {"Run>/tmp\n", "-1:13\nError Executing /tmp (13:Permission denied)\n", true},
  };
  for (const Case& c : cases) {
    ScriptOutcome r = RunScriptText(c.script + "SOWriteLn>%RP_RESULT%\nSOWriteLn>%LAST_ERROR%\n");
    EXPECT_EQ(r.out, c.out) << c.script;
    EXPECT_EQ(r.boxes.find("Error Executing") != std::string::npos, c.box) << c.script;
  }
}

TEST(RunProgram, RedirectionFlagIsResetAfterTheRun) {
  ScriptOutcome r = RunScriptText(
      "Let>RP_WIN64PROCESS=1\nLet>RP_WAIT=1\nRun>sh -c \"exit 2\"\nSOWriteLn>%RP_RESULT% %RP_WIN64PROCESS%\n"
      "Let>RP_WINDOWMODE=0\nRun>sh -c \"exit 1\"\nSOWriteLn>%RP_RESULT%\n");
  // The first line shows exit code 2 and the flag back at 0. RP_WAIT is not reset, which is why
  // the second run still gives its exit code 1.
  EXPECT_EQ(r.out, "2 0\n1\n");
}

TEST(RunProgram, WaitForTheEndEndsWhenTheScriptIsStopped) {
  test::TempDir dir;
  test::UniqueSleep sleeper(dir.path());
  auto start = std::chrono::steady_clock::now();
  ScriptOutcome r;
  {
    // The inner block makes the stopping thread finish before the checks. The result is declared
    // outside it so that it can still be read afterwards.
    StopLater stop(300);
    r = RunScriptText("Let>RP_WAIT=1\nRun>" + sleeper.path() + " 300\nSOWriteLn>not reached\n");
  }
  EXPECT_EQ(r.out, "");
  // The program would sleep for 300 seconds, so finishing within 60 proves that the stop broke off
  // the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  // A program the script waits for is part of the run: it ends with it.
  EXPECT_EQ(FindProcesses(sleeper.path()).size(), 0u);
}

TEST(RunProgram, ElevatedStartsGoThroughPkexec) {
  test::TempDir dir;
  test::WriteRecorder(dir.file("pkexec"), dir.file("pkexec.args"));
  test::WriteShellScript(dir.file("my tool"), "exit 0\n");
  test::WriteShellScript(dir.file("tool"), "exit 0\n");
  test::ScopedEnv path("PATH", PathWith(dir.path()));
  // If another pkexec came first on PATH, the script would ask for real elevation, so the test
  // ends here instead.
  ASSERT_EQ(FindProgram("pkexec"), dir.file("pkexec"));

  struct Case {
    std::string command;
    std::string recorded;
  };
  // The recorded program is a full path even when the script gives just "tool", which is found
  // through PATH. The last case has a blank in an unquoted path and works because the whole text
  // names an existing file.
  const Case cases[] = {
      // Unless the whole text names a file, the file ends at the first blank.
      {"tool a \"b c\"", dir.file("tool") + "\na\nb c\n"},
      {"\"" + dir.file("my tool") + "\" -x", dir.file("my tool") + "\n-x\n"},
      {dir.file("my tool"), dir.file("my tool") + "\n"},
  };
  for (const Case& c : cases) {
    // A record left by the previous case could otherwise pass for the result of a run that started
    // nothing.
    std::filesystem::remove(dir.file("pkexec.args"));
    ScriptOutcome r = RunScriptText("Let>RP_ADMIN=1\nLet>RP_WAIT=1\nRun>" + c.command +
                                    "\nSOWriteLn>%RP_RESULT%\n");
    EXPECT_EQ(r.out, "%RP_RESULT%\n") << c.command;  // an elevated start sets no result
    EXPECT_EQ(dir.read("pkexec.args"), c.recorded) << c.command;
    EXPECT_EQ(r.boxes, "") << c.command;
  }
}

TEST(RunProgram, ElevationUnavailableWithoutPkexec) {
  test::TempDir dir;
  // PATH holds nothing but the empty folder, so a pkexec installed on the machine cannot be found.
  test::ScopedEnv path("PATH", dir.path());
  ASSERT_EQ(FindProgram("pkexec"), "");
  ScriptOutcome r = RunScriptText("Let>RP_ADMIN=1\nRun>tool a\nSOWriteLn>%LAST_ERROR%\n");
  EXPECT_EQ(r.out,
            "Error Executing tool a (elevation is not available: pkexec was not found on PATH)\n");
}

TEST(ExecuteFile, DocumentsGoToXdgOpenAndProgramsStartDirectly) {
  test::TempDir dir;
  test::WriteRecorder(dir.file("xdg-open"), dir.file("open.args"));
  test::WriteRecorder(dir.file("prog"), dir.file("prog.args"));
  dir.write("doc.txt", "text");
  dir.write("a,b.txt", "text");
  test::ScopedEnv path("PATH", PathWith(dir.path()));
  ASSERT_EQ(FindProgram("xdg-open"), dir.file("xdg-open"));

  struct Case {
    std::string params;
    std::string argsFile;
    std::string recorded;
  };
  // In the third case the last comma is the one at the end, so the file is a,b.txt and the
  // parameters are empty. The address has no comma and goes through whole. The final case finds
  // prog through PATH.
  const Case cases[] = {
      // xdg-open takes the file alone; the parameters are not passed on.
      {dir.file("doc.txt") + ",b", "open.args", dir.file("doc.txt") + "\n"},
      {dir.file("doc.txt"), "open.args", dir.file("doc.txt") + "\n"},
      // The file ends at the last comma.
      {dir.file("a,b.txt") + ",", "open.args", dir.file("a,b.txt") + "\n"},
      {"https://example.com/x?a=1", "open.args", "https://example.com/x?a=1\n"},
      {dir.file("prog") + ",one \"two three\"", "prog.args", "one\ntwo three\n"},
      {"prog,-v", "prog.args", "-v\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.file(c.argsFile));
    ScriptOutcome r = RunScriptText("ExecuteFile>" + c.params + "\nSOWriteLn>done\n");
    EXPECT_EQ(r.out, "done\n") << c.params;
    EXPECT_EQ(r.boxes, "") << c.params;
    // ExecuteFile does not wait for what it starts, so the record may appear after the script has
    // ended. The recorder moves it into place when complete, so the first successful read has all
    // of it.
    EXPECT_EQ(test::WaitForFile(dir.file(c.argsFile)), c.recorded) << c.params;
  }
}

TEST(ExecuteFile, MissingXdgOpenIsReported) {
  test::TempDir dir;
  dir.write("doc.txt", "text");
  // The usual folders are left out here, so that an installed xdg-open is not picked up.
  test::ScopedEnv path("PATH", dir.path());
  ScriptOutcome r = RunScriptText("ExecuteFile>" + dir.file("doc.txt") + "\nSOWriteLn>%LAST_ERROR%\n");
  EXPECT_EQ(r.out, "Unable to open " + dir.file("doc.txt") + " (xdg-open was not found on PATH)\n");
}

TEST(Processes, ExistsKillAndWaitForTermination) {
  test::TempDir dir;
  test::UniqueSleep sleeper(dir.path(), "TwKill");
  const std::string lower = LowerAscii(sleeper.name());
  // ProcessExists answers True or False, while the waits set TRUE or FALSE. The script waits for
  // the termination before asking again, because a killed process may still exist for a moment
  // after the signal.
  ScriptOutcome r = RunScriptText(
      "Run>" + sleeper.path() + " 300\n"
      "ProcessExists>" + lower + ",r\nSOWriteLn>%r%\n"
      "Let>WFP_TIMEOUT=30\n"
      "WaitProcessExists>" + sleeper.name() + "\nSOWriteLn>%WFP_RESULT%\n"
      "KillProcess>" + sleeper.name() + "\n"
      "WaitProcessTerminated>" + sleeper.path() + "\nSOWriteLn>%WFP_RESULT%\n"
      "ProcessExists>" + sleeper.name() + ",r\nSOWriteLn>%r%\n");
  EXPECT_EQ(r.out, "True\nTRUE\nTRUE\nFalse\n");
  EXPECT_TRUE(FindProcesses(sleeper.path()).empty());
}

TEST(Processes, KillEndsEveryProcessOfTheNameAndOnlyThose) {
  test::TempDir dir;
  test::UniqueSleep a(dir.path()), b(dir.path());
  pid_t a1 = a.Start();
  ASSERT_GT(a1, 0);
  // The sleeper remembers one process id, so the second copy is started directly and has to be
  // reaped by the loop below.
  SpawnResult a2 = SpawnProgram({a.path(), "300"});
  ASSERT_TRUE(a2.ok());
  pid_t b1 = b.Start();
  ASSERT_GT(b1, 0);
  ScriptOutcome r = RunScriptText("KillProcess>" + a.name() + "\nSOWriteLn>alive\n");
  EXPECT_EQ(r.out, "alive\n");
  // Both copies are children of the test process, so waitpid can tell that SIGKILL ended them and
  // not a normal exit.
  for (pid_t pid : {a1, a2.pid}) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }
  // The other sleeper has the same stem but a different counter in its name, so a match on part of
  // the name would have ended it too.
  EXPECT_FALSE(PollChild(b1).ended);
}

TEST(Processes, KillByProcessId) {
  test::TempDir dir;
  test::UniqueSleep sleeper(dir.path());
  pid_t pid = sleeper.Start();
  ASSERT_GT(pid, 0);
  // The number reaches KillProcess through a variable, so it is the expanded text that must be
  // recognised as a process id.
  ScriptOutcome r = RunScriptText("Let>p=" + std::to_string(pid) + "\nKillProcess>%p%\nSOWriteLn>alive\n");
  EXPECT_EQ(r.out, "alive\n");
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// kill() reads 0 and negative numbers as process groups; a script's number never does. Run in a
// child in a process group of its own, so that a fault ends nothing but that child.
TEST(Processes, KillOfNumbersThatAreNoProcessIdEndsNothing) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, so it neither returns into the test runner nor runs the
  // destructors and exit handlers copied from the parent.
  if (child == 0) {
    ::setpgid(0, 0);
    // The output is compared in full, so the script has to get past each of these lines.
    // 99999999999 does not fit in 32 bits and must not be cut down to some other id.
    ScriptOutcome r = RunScriptText(
        "KillProcess>0\nKillProcess>-0\nKillProcess> 0\nKillProcess>-1\nKillProcess>1.5\n"
        "KillProcess>99999999999\nKillProcess>\nSOWriteLn>alive\n");
    _exit(r.out == "alive\n" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal has not exited normally, so it fails here even though it could not
  // report anything itself.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Processes, WaitForAProcessThatStartsLater) {
  test::TempDir dir;
  test::UniqueSleep sleeper(dir.path());
  // Run returns at once and the shell sleeps for 0.3 seconds, so the wait normally begins before
  // the program exists. With exec the shell turns into the sleeper and the awaited name appears
  // under the same process id.
  ScriptOutcome r = RunScriptText(
      "Run>sh -c \"sleep 0.3; exec " + sleeper.path() + " 300\"\n"
      "Let>WFP_TIMEOUT=30\n"
      "WaitProcessExists>" + sleeper.name() + "\nSOWriteLn>%WFP_RESULT%\n");
  EXPECT_EQ(r.out, "TRUE\n");
}

TEST(Processes, WaitTimeoutsAndStop) {
  const std::string never = test::UniqueProgramName("TwNever");
  struct Case {
    std::string script;
    std::string out;
  };
  // Timeouts are in seconds and may be fractions. A negative one still ends with FALSE, and 1e300
  // is far beyond what a clock can count but must not upset the wait. unit_tests is the running
  // test program, so waiting for its end can only time out.
  const Case cases[] = {
      {"Let>WFP_TIMEOUT=0.3\nWaitProcessExists>" + never + "\n", "FALSE\n"},
      {"Let>WFP_TIMEOUT=-1\nWaitProcessExists>" + never + "\n", "FALSE\n"},
      // Already in the awaited state: no wait, TRUE.
      {"Let>WFP_TIMEOUT=0.3\nWaitProcessTerminated>" + never + "\n", "TRUE\n"},
      {"WaitProcessExists>unit_tests\n", "TRUE\n"},
      {"Let>WFP_TIMEOUT=1e300\nWaitProcessExists>unit_tests\n", "TRUE\n"},
      {"Let>WFP_TIMEOUT=0.2\nWaitProcessTerminated>unit_tests\n", "FALSE\n"},
  };
  for (const Case& c : cases) {
    ScriptOutcome r = RunScriptText(c.script + "SOWriteLn>%WFP_RESULT%\n");
    EXPECT_EQ(r.out, c.out) << c.script;
  }
  // Without a limit only the stop ends the wait.
  ScriptOutcome r;
  {
    StopLater stop(300);
    // The text abc is not a number and so sets no limit. Without the stop this script would wait
    // forever.
    r = RunScriptText("Let>WFP_TIMEOUT=abc\nWaitProcessExists>" + never + "\nSOWriteLn>not reached\n");
  }
  EXPECT_EQ(r.out, "");
}

// The session request runs against stand-ins for systemctl and loginctl placed first on PATH;
// the test refuses to run the script unless they are the ones that would be found.
class ShutDown : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteRecorder(m_dir.file("systemctl"), m_dir.file("request"));
    test::WriteRecorder(m_dir.file("loginctl"), m_dir.file("request"));
    test::WriteRecorder(m_dir.file("failing"), m_dir.file("request"), 1);
    m_path.emplace("PATH", PathWith(m_dir.path()));
    ASSERT_EQ(FindProgram("systemctl"), m_dir.file("systemctl"));
    ASSERT_EQ(FindProgram("loginctl"), m_dir.file("loginctl"));
  }
  // The recorded request of one run, one argument per line; "" when none was made.
  std::string Request(const std::string& mode, ScriptOutcome* outcome = nullptr) {
    // Without this, a mode that requests nothing would return the request of the previous case.
    std::filesystem::remove(m_dir.file("request"));
    if (FindProgram("systemctl") != m_dir.file("systemctl")) return "unsafe PATH";
    ScriptOutcome r = RunScriptText("ShutDownWindows>" + mode + "\nSOWriteLn>not reached\n");
    if (outcome) *outcome = r;
    // The bound of 0 seconds means a single look: the script has ended, so a request that was made
    // is expected to be there already.
    std::optional<std::string> req = test::WaitForFile(m_dir.file("request"), 0);
    return req ? *req : "";
  }
  test::TempDir m_dir;
  std::optional<test::ScopedEnv> m_path;
};

TEST_F(ShutDown, ModesBecomeSessionRequests) {
  test::ScopedEnv session("XDG_SESSION_ID", "c7");
  const std::string logoff = "terminate-session\nc7\n";
  struct Case {
    std::string mode;
    std::string request;
  };
  // Modes 3 and 4 are 0 and 1 with -i added, which makes systemctl ignore inhibitors. Text that is
  // no number acts as 0, other numbers log off, and {1+3} is evaluated to 4 first.
  const Case cases[] = {
      {"0", "poweroff\n"},      {"1", "reboot\n"},         {"2", logoff},
      {"3", "poweroff\n-i\n"},  {"4", "reboot\n-i\n"},     {"5", logoff},
      {"6", logoff},            {"100", logoff},           {"-1", logoff},
      {"abc", "poweroff\n"},    {"{1+3}", "reboot\n-i\n"},
  };
  for (const Case& c : cases) {
    ScriptOutcome r;
    EXPECT_EQ(Request(c.mode, &r), c.request) << c.mode;
    EXPECT_EQ(r.out, "") << c.mode;  // the engine stops first
    EXPECT_EQ(r.boxes, "") << c.mode;
  }
}

TEST_F(ShutDown, LogOffWithoutSessionEndsTheUsersSessions) {
  // Giving nothing removes the variable even if the tests run inside a login session, so the
  // request must fall back to the user id.
  test::ScopedEnv session("XDG_SESSION_ID", std::nullopt);
  EXPECT_EQ(Request("2"), "terminate-user\n" + std::to_string(::getuid()) + "\n");
}

TEST_F(ShutDown, ARefusedRequestIsReported) {
  // The failing recorder replaces systemctl under the same path, so the check in Request still
  // passes.
  std::filesystem::rename(m_dir.file("failing"), m_dir.file("systemctl"));
  ScriptOutcome r;
  EXPECT_EQ(Request("0", &r), "poweroff\n");
  EXPECT_NE(r.boxes.find("Unable to request the end of the session: systemctl poweroff ended with code 1"),
            std::string::npos)
      << r.boxes;
}

}  // namespace
}  // namespace tw
