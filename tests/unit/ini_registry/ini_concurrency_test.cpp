// INI writes from several processes at once, and INI writes to files that are not regular files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "commands/ini_registry/ini_file.h"
#include "support/engine_fixture.h"

namespace tw {
namespace {

// Four processes each writing 200 keys into one file keep all 800: every writer locks the
// folder and reads the file again under the lock.
TEST(IniConcurrency, FourWritersKeepEveryKey) {
  test::TempDir dir;
  dir.write("s.ini", "[main]\nfirst=1\n");
  const int kWriters = 4, kKeys = 200;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (int i = 0; i < kKeys; ++i)
        failures += WriteIniValue(dir.file("s.ini"), "w" + std::to_string(w % 2),
                                  "k" + std::to_string(w) + "_" + std::to_string(i), std::to_string(i)) != 0;
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  IniDocument doc = IniDocument::Parse(dir.read("s.ini"));
  int kept = 0;
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kKeys; ++i)
      kept += doc.Get("w" + std::to_string(w % 2), "k" + std::to_string(w) + "_" + std::to_string(i)) ==
              std::to_string(i);
  EXPECT_EQ(kept, kWriters * kKeys);
  EXPECT_EQ(doc.Get("main", "first"), "1");
}

// An INI write to a device or a pipe is refused; the node stays what it was.
TEST(IniConcurrency, WritesToFilesThatAreNotRegularAreRefused) {
  test::TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo.ini").c_str(), 0600), 0);
  std::vector<std::string> nodes = {dir.file("fifo.ini")};
  if (mknod(dir.file("null.ini").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) nodes.push_back(dir.file("null.ini"));
  for (const std::string& node : nodes) {
    EXPECT_EQ(WriteIniValue(node, "a", "k", "v"), EINVAL) << node;
    struct stat st {};
    ASSERT_EQ(lstat(node.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode)) << node << " was replaced by a regular file";
  }
  // Reading a value from a device still works (it has no entries).
  std::string value = "x";
  EXPECT_EQ(ReadIniValue("/dev/null", "a", "k", value), 0);
  EXPECT_EQ(value, "");
}

}  // namespace
}  // namespace tw
