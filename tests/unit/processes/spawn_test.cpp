// Starting programs without a shell.
#include "commands/processes/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/engine_fixture.h"
#include "unit/processes/process_fixtures.h"

namespace tw {
namespace {

// Waits for a started program to end; its exit code.
int WaitEnd(pid_t pid) {
  // Polls for at least 20 seconds (20000 rounds of 1 ms), so a program that hangs fails its test
  // instead of blocking the whole run.
  for (int i = 0; i < 20000; ++i) {
    ChildState st = PollChild(pid);
    if (st.ended) return st.exitCode;
    usleep(1000);
  }
  ADD_FAILURE() << "program did not end";
  return kStillActive;
}

TEST(Spawn, ExitCodes) {
  struct Case {
    std::vector<std::string> argv;
    int code;
  };
  // In the last case the shell kills itself, so there is no exit code of its own. A death by
  // signal is expected as 128 plus the signal number, here 128 + 9 = 137.
  const Case cases[] = {
      {{"sh", "-c", "exit 3"}, 3},
      {{"true"}, 0},
      {{"sh", "-c", "exit 255"}, 255},
      {{"/bin/sh", "-c", "kill -9 $$"}, 128 + SIGKILL},
  };
  for (const Case& c : cases) {
    SpawnResult s = SpawnProgram(c.argv);
    ASSERT_TRUE(s.ok()) << c.argv.back();
    EXPECT_EQ(WaitEnd(s.pid), c.code) << c.argv.back();
  }
}

TEST(Spawn, FailuresGiveTheSystemErrorCode) {
  test::TempDir dir;
  dir.write("plain.txt", "not a program");
  struct Case {
    std::vector<std::string> argv;
    int error;
  };
  const Case cases[] = {
      {{"tarnwick-no-such-program-xyz"}, ENOENT},
      {{dir.file("missing")}, ENOENT},
      {{dir.file("plain.txt")}, EACCES},
      {{}, ENOENT},
      {{""}, ENOENT},
  };
  for (const Case& c : cases) {
    SpawnResult s = SpawnProgram(c.argv);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.pid, -1);
    // An empty argument list is one of the cases, and indexing it just to build the message would
    // be undefined behaviour.
    EXPECT_EQ(s.error, c.error) << (c.argv.empty() ? "(none)" : c.argv[0]);
  }
}

TEST(Spawn, ArgumentsArriveUnchangedWithoutAShell) {
  test::TempDir dir;
  test::WriteRecorder(dir.file("rec"), dir.file("args"));
  SpawnResult s = SpawnProgram({dir.file("rec"), "a b", "$HOME", "*", "", "x;y"});
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(WaitEnd(s.pid), 0);
  // One argument per line: the blank line between "*" and "x;y" is the empty argument, which must
  // not be dropped.
  EXPECT_EQ(dir.read("args"), "a b\n$HOME\n*\n\nx;y\n");
}

TEST(Spawn, ProgramGetsNullInputNoOtherFilesAndItsOwnProcessGroup) {
  test::TempDir dir;
  int fd = ::open(dir.file("open.txt").c_str(), O_CREAT | O_WRONLY, 0644);  // no O_CLOEXEC
  // Numbers 0 to 2 are the standard streams, so the script's check for an inherited file needs a
  // higher one.
  ASSERT_GE(fd, 3);
  // Each check has its own exit code, so a failure shows which one broke. Field 5 of
  // /proc/PID/stat is the process group, which equals $$ only when the shell leads its own group.
  std::string script = "[ \"$(readlink /proc/$$/fd/0)\" = /dev/null ] || exit 10\n"
                       "[ -e /proc/$$/fd/" + std::to_string(fd) + " ] && exit 11\n"
                       "[ \"$(cut -d' ' -f5 /proc/$$/stat)\" = $$ ] || exit 12\n"
                       "exit 0\n";
  // The file must still be open here; closing it first would let the check for inherited files
  // pass without testing anything.
  SpawnResult s = SpawnProgram({"sh", "-c", script});
  ::close(fd);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(WaitEnd(s.pid), 0);
}

TEST(Spawn, ForgottenChildrenAreReapedAfterTheyEnd) {
  test::TempDir dir;
  test::UniqueSleep sleeper(dir.path());
  SpawnResult s = SpawnProgram({sleeper.path(), "300"});
  ASSERT_TRUE(s.ok());
  EXPECT_FALSE(PollChild(s.pid).ended);
  ForgetChild(s.pid);
  ASSERT_EQ(::kill(s.pid, SIGKILL), 0);
  // kill() only sends the signal, so the child may still be running when it returns. Reaping
  // before it is a zombie could find nothing to collect.
  for (int i = 0; i < 2000 && !IsZombie(s.pid); ++i) usleep(1000);
  ReapForgottenChildren();
  errno = 0;
  // ECHILD means the child was already collected. One still running would give 0, and an
  // uncollected zombie would give its pid.
  EXPECT_EQ(::waitpid(s.pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(Spawn, FindProgram) {
  test::TempDir dir;
  dir.write("plain", "x");
  test::WriteShellScript(dir.file("tool"), "exit 0\n");
  test::ScopedEnv path("PATH", "/nonexistent-dir:" + dir.path() + ":/usr/bin:/bin");
  EXPECT_EQ(FindProgram("tool"), dir.file("tool"));
  EXPECT_EQ(FindProgram(dir.file("tool")), dir.file("tool"));
  EXPECT_EQ(FindProgram("plain"), "");  // not executable
  EXPECT_EQ(FindProgram(dir.path()), "");  // a folder
  EXPECT_EQ(FindProgram("tarnwick-no-such-program-xyz"), "");
  EXPECT_EQ(FindProgram(""), "");
}

}  // namespace
}  // namespace tw
