// The process list read from /proc, and the name rule.
#include "commands/processes/process_list.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "interp/text.h"
#include "support/engine_fixture.h"
#include "unit/processes/process_fixtures.h"

namespace tw {
namespace {

// Most of these tests start a copy of sleep under a unique name and look for it by process id,
// file name or path. The unique name lets a lookup expect exactly one match, whatever else the
// machine runs. The sleeper is declared after its folder, so it is destroyed first and ends its
// process while the folder object still exists.
TEST(ProcessList, ReadsPathAndNameOfAStartedProgram) {
  test::TempDir dir;
  test::UniqueSleep sleeper(dir.path());
  pid_t pid = sleeper.Start();
  ASSERT_GT(pid, 0);

  std::optional<ProcessInfo> p = ReadProcess(pid);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->pid, pid);
  EXPECT_EQ(p->path, sleeper.path());
  EXPECT_EQ(p->name, sleeper.name());

  bool listed = false;
  for (const ProcessInfo& q : ListProcesses()) listed = listed || q.pid == pid;
  EXPECT_TRUE(listed);
}

TEST(ProcessList, MatchesFileNameOrWholePathIgnoringAsciiCase) {
  test::TempDir dir;
  test::UniqueSleep sleeper(dir.path(), "TwSleepCase");
  pid_t pid = sleeper.Start();
  ASSERT_GT(pid, 0);

  struct Case {
    std::string name;
    bool found;
  };
  const Case cases[] = {
      {sleeper.name(), true},
      {UpperAscii(sleeper.name()), true},
      {LowerAscii(sleeper.name()), true},
      {sleeper.path(), true},
      {UpperAscii(sleeper.path()), true},
      {"TwSleepCase", false},                   // a start of the name is not the name
      {sleeper.name() + ".exe", false},
      {dir.path(), false},                      // the folder is not the path
      {"/" + sleeper.name(), false},
      {"", false},
  };
  for (const Case& c : cases) {
    std::vector<ProcessInfo> found = FindProcesses(c.name);
    // The count is compared, not just whether something was found, so a rule loose enough to match
    // other processes fails too.
    EXPECT_EQ(found.size(), c.found ? 1u : 0u) << c.name;
    if (c.found && !found.empty()) {
      EXPECT_EQ(found[0].pid, pid);
    }
  }
}

// A plain comparison of the empty name with an empty path would succeed, and a kill by empty name
// would then hit kernel threads.
TEST(ProcessList, EmptyNameNeverMatchesAProcessWithoutPath) {
  ProcessInfo noPath{.pid = 1, .path = "", .name = "kworker"};
  EXPECT_FALSE(ProcessMatches(noPath, ""));
  EXPECT_TRUE(ProcessMatches(noPath, "KWORKER"));
}

TEST(ProcessList, AnEndedProcessIsNotListedBeforeItsParentReapsIt) {
  test::TempDir dir;
  test::UniqueSleep sleeper(dir.path());
  pid_t pid = sleeper.Start();
  ASSERT_GT(pid, 0);
  // The raw kill leaves the child unreaped, which is what keeps it as a zombie for the checks
  // below.
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  // Until the waitpid below, the ended process stays in /proc as a zombie.
  for (int i = 0; i < 2000 && !IsZombie(pid); ++i) usleep(1000);
  // Without this check the lookups could run while the process is still alive and fail for the
  // wrong reason.
  ASSERT_TRUE(IsZombie(pid));
  EXPECT_TRUE(FindProcesses(sleeper.name()).empty());
  for (const ProcessInfo& q : ListProcesses()) EXPECT_NE(q.pid, pid);
}

TEST(ProcessList, OwnProcessAndMissingOnes) {
  std::optional<ProcessInfo> self = ReadProcess(::getpid());
  ASSERT_TRUE(self);
  // This is the file name of the test program itself, so renaming that program breaks the check.
  EXPECT_EQ(self->name, "unit_tests");
  EXPECT_FALSE(IsZombie(::getpid()));
  // Above the kernel's largest process id.
  EXPECT_FALSE(ReadProcess(0x7ffffff0));
}

}  // namespace
}  // namespace tw
