// Ctrl+C stops a running script the way the stop key does: a wait ends at once and no further
// line runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/engine_fixture.h"

namespace tw {
namespace {

TEST(Interrupt, CtrlCEndsAWaitAndTheRun) {
  test::TempDir dir;
  dir.write("wait.scp", "SOWriteLn>started\nWait>60\nSOWriteLn>never\n");
  std::string out = dir.file("out.txt");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    FILE* f = freopen(out.c_str(), "w", stdout);
    (void)f;
    execl(TARNWICK_BINARY, TARNWICK_BINARY, "run", dir.file("wait.scp").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Wait until the script is inside its wait.
  for (int i = 0; i < 600 && dir.read("out.txt").find("started") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_NE(dir.read("out.txt").find("started"), std::string::npos);
  kill(pid, SIGINT);
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 400 && !ended; ++i) {  // generous: 20 s against the script's 60 s wait
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "the run did not stop on SIGINT";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.read("out.txt"), "started\n");
}

}  // namespace
}  // namespace tw
