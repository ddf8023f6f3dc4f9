// The file commands where data was lost: deleting the root or the working folder's tree, moving
// a link onto its own file, and appending a line on a full disk.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <filesystem>

#include "commands/files/files_shell_op.h"
#include "commands/files/files_text.h"
#include "support/engine_fixture.h"

namespace tw::files {
namespace {

namespace fs = std::filesystem;

// Runs the body with the working folder set to `dir`.
class InFolder {
 public:
  explicit InFolder(const std::string& dir) : m_old(fs::current_path()) { fs::current_path(dir); }
  ~InFolder() { fs::current_path(m_old); }

 private:
  fs::path m_old;
};

// Every spelling of the root, the working folder and the folders above it is protected; only
// the guard is asked here, so a fault cannot delete anything.
TEST(DeleteGuard, EverySpellingOfTheRootAndTheWorkingFolder) {
  test::TempDir dir;
  fs::create_directories(dir.file("a/b/c"));
  fs::create_symlink("/", dir.file("a/b/c/rootlink"));
  fs::create_symlink(dir.file("a"), dir.file("a/b/c/up"));
  InFolder in(dir.file("a/b/c"));
  const char* protectedPaths[] = {"/", "/.", "/..", "//", "/./", "/../..", "/tmp/..", ".", "./", "./.",
                                  "..", "../", "../..", "c/..", "../c", "rootlink/.", "up/b",
                                  "up/b/c", "up/..", "rootlink/tmp/.."};
  for (const char* p : protectedPaths) {
    std::string path = p;
    while (path.size() > 1 && path.back() == '/') path.pop_back();  // as the operation strips them
    EXPECT_TRUE(ProtectedFromDeletion(path)) << p;
  }
  EXPECT_TRUE(ProtectedFromDeletion(dir.path()));
  EXPECT_TRUE(ProtectedFromDeletion(dir.file("a/b")));
  // Links are deleted as links, whatever they point to.
  const char* deletable[] = {"rootlink", "up", "file", "../c2", "up/other", "sub"};
  for (const char* p : deletable) EXPECT_FALSE(ProtectedFromDeletion(p)) << p;
}

// A refused source, also one a mask matched, deletes nothing at all.
TEST(DeleteGuard, RefusedDeletionsDeleteNothing) {
  test::TempDir dir;
  fs::create_directories(dir.file("top/work"));
  dir.write("top/sibling.txt", "s");
  dir.write("top/work/inside.txt", "i");
  InFolder in(dir.file("top/work"));
  const std::string top = dir.file("top");
  for (const std::string& source : {std::string("."), std::string(".."), std::string("./"), std::string("../work"),
                                    std::string("../*"), std::string("../w*"), top}) {
    ShellOpResult r = ShellFileOperation(ShellOp::Delete, source, "", false);
    EXPECT_EQ(r.code, EPERM) << source;
    EXPECT_FALSE(r.refusedPath.empty()) << source;
    EXPECT_TRUE(fs::exists(dir.file("top/sibling.txt"))) << source;
    EXPECT_TRUE(fs::exists(dir.file("top/work/inside.txt"))) << source;
  }
  ShellOpResult ok = ShellFileOperation(ShellOp::Delete, "../s*", "", false);
  EXPECT_EQ(ok.code, 0);
  EXPECT_FALSE(fs::exists(dir.file("top/sibling.txt")));
}

// Two names of one file (a link and its target, hard links): a move or rename that would
// overwrite one with the other is refused and loses nothing; a copy gets a new name.
TEST(SameFile, MoveCopyAndRenameOntoAnotherNameOfTheSameFile) {
  struct Case {
    const char* what;
    ShellOp op;
    const char* source;
    const char* target;
    int code;
  } cases[] = {
      {"move link onto its target", ShellOp::Move, "link", "data.txt", EINVAL},
      {"rename link onto its target", ShellOp::Rename, "link", "data.txt", EINVAL},
      {"move target onto its link", ShellOp::Move, "data.txt", "link", EINVAL},
      {"move link to link onto the target", ShellOp::Move, "link2", "data.txt", EINVAL},
      // One inode under two names is one entry: moving it onto itself does nothing.
      {"move hard link onto the other", ShellOp::Move, "hard.txt", "data.txt", 0},
      {"copy link onto its target", ShellOp::Copy, "link", "data.txt", 0},
      {"copy target onto its link", ShellOp::Copy, "data.txt", "link", 0},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    dir.write("data.txt", "precious");
    fs::create_symlink("data.txt", dir.file("link"));
    fs::create_symlink("link", dir.file("link2"));
    fs::create_hard_link(dir.file("data.txt"), dir.file("hard.txt"));
    ShellOpResult r = ShellFileOperation(c.op, dir.file(c.source), dir.file(c.target), true);
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_EQ(dir.read("data.txt"), "precious") << c.what;
    EXPECT_EQ(dir.read("link"), "precious") << c.what;
    EXPECT_TRUE(fs::is_symlink(dir.file("link"))) << c.what;
    if (c.op == ShellOp::Copy) EXPECT_TRUE(fs::exists(dir.file(std::string(c.target) == "link" ? "link (copy)" : "data (copy).txt"))) << c.what;
  }
}

// A copy onto a device or a pipe (with overwriting on) never replaces the node.
TEST(SameFile, CopyOntoANodeIsRefused) {
  test::TempDir dir;
  dir.write("data.txt", "x");
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  ShellOpResult r = ShellFileOperation(ShellOp::Copy, dir.file("data.txt"), dir.file("fifo"), true);
  EXPECT_NE(r.code, 0);
  struct stat st {};
  ASSERT_EQ(lstat(dir.file("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A full disk: a small tmpfs when this process may mount one, otherwise a file size limit
// (RLIMIT_FSIZE, SIGXFSZ ignored) in a child process, which fails writes the same way.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    m_mounted = mount("tmpfs", m_dir.path().c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  void TearDown() override {
    if (m_mounted) umount(m_dir.path().c_str());
  }
  // Runs `body` where writes past `room` bytes more in the folder fail; returns its exit code.
  template <class Body>
  int WithFullDisk(size_t fileSize, Body body) {
    if (m_mounted) {
      // Fill the file system but for what `fileSize` bytes of content already hold.
      std::string filler(64 << 10, 'f');
      std::FILE* f = std::fopen(m_dir.file("filler").c_str(), "wb");
      if (f) {
        std::fwrite(filler.data(), 1, filler.size(), f);
        std::fclose(f);
      }
      return body();
    }
    pid_t pid = fork();
    if (pid == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      struct rlimit lim = {fileSize + 4096, fileSize + 4096};
      setrlimit(RLIMIT_FSIZE, &lim);
      _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  test::TempDir m_dir;
  bool m_mounted = false;
};

// The whole line or nothing: the file keeps its old bytes, a new file is not left behind, and
// the result is the error number for UTF-8 and UTF-16 alike.
TEST_F(FullDisk, WriteLineWritesTheWholeLineOrNothing) {
  const std::string old = "first line\n";
  m_dir.write("log.txt", old);
  m_dir.write("log16.txt", std::string("\xFF\xFE" "a\0\r\0\n\0", 8));
  const std::string line(20000, 'x');
  int rc = WithFullDisk(old.size(), [&] {
    std::string a = WriteLine(m_dir.file("log.txt"), line, false, false);
    std::string b = WriteLine(m_dir.file("log16.txt"), line, false, false);
    std::string c = WriteLine(m_dir.file("new.txt"), line, false, false);
    std::string d = WriteLine(m_dir.file("new16.txt"), line, true, false);
    bool numbers = true;
    for (const std::string& r : {a, b, c, d}) numbers = numbers && (r == std::to_string(ENOSPC) || r == std::to_string(EFBIG));
    return numbers ? 0 : 10;
  });
  EXPECT_EQ(rc, 0) << "each write reports the error number";
  // Sizes first: a failure must not print twenty thousand bytes.
  EXPECT_EQ(m_dir.read("log.txt").size(), old.size());
  EXPECT_TRUE(m_dir.read("log.txt") == old);
  EXPECT_EQ(m_dir.read("log16.txt").size(), 8u);
  EXPECT_TRUE(m_dir.read("log16.txt") == std::string("\xFF\xFE" "a\0\r\0\n\0", 8));
  EXPECT_FALSE(fs::exists(m_dir.file("new.txt")));
  EXPECT_FALSE(fs::exists(m_dir.file("new16.txt")));
  if (!m_mounted) std::printf("full disk simulated with RLIMIT_FSIZE (tmpfs could not be mounted)\n");
}

}  // namespace
}  // namespace tw::files
