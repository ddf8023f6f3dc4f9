// Packaging with the real engine where it once lost data or never ended: a destination that is
// the script, a destination link, bad icons and endless inputs, a full disk, and a packaged
// executable whose option text is damaged without a change of length.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>

#include "startup/container.h"
#include "startup/file_io.h"
#include "support/engine_fixture.h"
#include "unit/startup/run_program.h"

namespace tw::startup {
namespace {

namespace fs = std::filesystem;

class PackagingHardening : public ::testing::Test {
 protected:
  void SetUp() override { m_dir.write("a.scp", "SOWriteLn>ran %X%\r\nExit>4\r\n"); }
  test::ProgramOutcome Compile(std::vector<std::string> args) {
    args.insert(args.begin(), {TARNWICK_BINARY, "-COMPILE"});
    return test::RunProgram(args, m_dir.path());
  }
  test::TempDir m_dir;
};

TEST_F(PackagingHardening, DestinationThatIsTheScriptIsRefused) {
  fs::create_symlink("a.scp", m_dir.file("link.scp"));
  fs::create_hard_link(m_dir.file("a.scp"), m_dir.file("hard.scp"));
  for (const char* destination : {"./a.scp", "./link.scp", "./hard.scp", "././a.scp"}) {
    test::ProgramOutcome c = Compile({"a.scp", destination, "-DEL", "-QUIET"});
    EXPECT_EQ(c.exitCode, 1) << destination;
    EXPECT_NE(c.err.find("The destination is the script file itself"), std::string::npos) << c.err;
    EXPECT_EQ(m_dir.read("a.scp"), "SOWriteLn>ran %X%\r\nExit>4\r\n") << destination;
  }
  EXPECT_TRUE(fs::is_symlink(m_dir.file("link.scp")));
}

TEST_F(PackagingHardening, DestinationLinkIsReplacedNotFollowed) {
  m_dir.write("victim", "keep me");
  chmod(m_dir.file("victim").c_str(), 0644);
  fs::create_symlink("victim", m_dir.file("out"));
  test::ProgramOutcome c = Compile({"a.scp", "./out", "-QUIET", "-OPTS:/X=1"});
  ASSERT_EQ(c.exitCode, 0) << c.err;
  EXPECT_FALSE(fs::is_symlink(m_dir.file("out")));
  EXPECT_EQ(m_dir.read("victim"), "keep me");
  struct stat st {};
  ASSERT_EQ(stat(m_dir.file("victim").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u) << "the link's target is not made executable";
  test::ProgramOutcome r = test::RunProgram({m_dir.file("out")}, m_dir.path());
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_EQ(r.out, "ran 1\n");
}

// Inputs that cannot be read (or never end) stop packaging before anything is created.
TEST_F(PackagingHardening, BadInputsCreateNothing) {
  fs::create_directory(m_dir.file("folder"));
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"a.scp", "./out", "-OPTS:/X=1 -ICON:missing.ico"}},
      {{"a.scp", "./out", "-OPTS:/X=1 -ICON:/dev/zero"}},
      {{"a.scp", "./out", "-OPTS:-ICON:folder"}},
      {{"/dev/zero", "./out"}},
      {{"folder", "./out"}},
  };
  for (const Case& c : cases) {
    test::ProgramOutcome r = Compile(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.args[0] << " " << c.args.back() << ": " << r.err;
    EXPECT_FALSE(fs::exists(m_dir.file("out"))) << c.args.back();
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), fs::directory_iterator()), 2)
      << "only a.scp and the folder: no temporary file either";
}

// On a full disk the old executable stays whole and no temporary file is left.
TEST_F(PackagingHardening, FullDiskKeepsTheOldExecutable) {
  test::TempDir small;
  const bool mounted = mount("tmpfs", small.path().c_str(), "tmpfs", 0, "size=64k") == 0;
  small.write("a.scp", "SOWriteLn>x\r\n");
  small.write("old.bin", "old executable");
  std::vector<std::string> argv = {TARNWICK_BINARY, "-COMPILE", "a.scp", "./old.bin", "-QUIET"};
  if (!mounted) {
    // The same failure through a file size limit; the engine is far larger than 1 MiB.
    argv.insert(argv.begin(), {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1024; exec \"$0\" \"$@\""});
  }
  test::ProgramOutcome c = test::RunProgram(argv, small.path());
  EXPECT_EQ(c.exitCode, 1) << c.err;
  EXPECT_EQ(small.read("old.bin"), "old executable");
  EXPECT_EQ(std::distance(fs::directory_iterator(small.path()), fs::directory_iterator()), 2);
  if (mounted) umount(small.path().c_str());
}

// Damage that keeps the option text's length is caught before the script runs.
TEST_F(PackagingHardening, DamagedOptionTextOfTheSameLength) {
  ASSERT_EQ(Compile({"a.scp", "./good", "-QUIET", "-OPTS:/X=abcdef"}).exitCode, 0);
  std::string good;
  ASSERT_TRUE(ReadFileBytes(m_dir.file("good"), good).ok());
  const std::string open = OpenMarker("commandline");
  const size_t start = good.find(open) + open.size();
  const size_t length = good.find(CloseMarker("commandline")) - start;
  ASSERT_GT(length, 8u);
  struct Case {
    size_t at;
    char with;
  } cases[] = {{0, '*'}, {1, '='}, {length - 2, '\n'}, {length / 2, '\x80'}, {3, ' '}, {length - 1, '-'}};
  for (const Case& c : cases) {
    std::string bad = good;
    bad[start + c.at] = c.with;
    test::TempDir dir;
    {
      std::FILE* f = std::fopen(dir.file("bad").c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(bad.data(), 1, bad.size(), f);
      std::fclose(f);
    }
    chmod(dir.file("bad").c_str(), 0755);
    test::ProgramOutcome r = test::RunProgram({dir.file("bad")}, dir.path());
    EXPECT_EQ(r.exitCode, 1) << "at " << c.at;
    EXPECT_EQ(r.out, "") << "at " << c.at;
    EXPECT_EQ(r.err, "Base64: Incorrect string format\n") << "at " << c.at;
  }
}

}  // namespace
}  // namespace tw::startup
