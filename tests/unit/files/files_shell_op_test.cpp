// The shell file operation: collision names, targets, overwriting, wildcards, folders.
#include "commands/files/files_shell_op.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "commands/files/files_match.h"
#include "support/engine_fixture.h"

namespace tw::files {
namespace {

// lstat looks at the entry itself, so a link counts as existing even when its target is gone. A
// failed lstat for whatever reason reads as "not there".
bool Exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// The number shows only from 2 on and goes before the extension. A leading dot starts no
// extension, ".tar.gz" stays in one piece, and a folder name is never split. An earlier "(copy)"
// is ordinary text, so it gets a second one instead of a higher number.
TEST(FilesShellOp, CollisionNameTable) {
  struct Case {
    const char* name;
    bool isDir;
    int n;
    const char* expected;
  } cases[] = {
      {"a.txt", false, 1, "a (copy).txt"},
      {"a.txt", false, 2, "a (copy 2).txt"},
      {"a.txt", false, 12, "a (copy 12).txt"},
      {"noext", false, 1, "noext (copy)"},
      {".profile", false, 1, ".profile (copy)"},
      {"logs.tar.gz", false, 1, "logs (copy).tar.gz"},
      {"v1.2.txt", false, 1, "v1.2 (copy).txt"},
      {"photos.2024", true, 1, "photos.2024 (copy)"},
      {"a (copy).txt", false, 1, "a (copy) (copy).txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(CollisionName(c.name, c.isDir, c.n), c.expected) << c.name;
}

// Each test gets a temporary folder of its own, and P turns a name into a full path inside it, so
// the results do not depend on the working folder.
class ShellOpTest : public ::testing::Test {
 protected:
  test::TempDir t;
  std::string P(const std::string& name) const { return t.file(name); }
};

TEST_F(ShellOpTest, CopyOntoExistingRenamesUnlessOverwriting) {
  t.write("a.txt", "new");
  t.write("b.txt", "old");
  EXPECT_TRUE(ShellFileOperation(ShellOp::Copy, P("a.txt"), P("b.txt"), false).ok());
  EXPECT_EQ(t.read("b.txt"), "old");
  EXPECT_EQ(t.read("b (copy).txt"), "new");
  // Both b.txt and "b (copy).txt" are taken by now, so the search for a free name moves on to 2.
  EXPECT_TRUE(ShellFileOperation(ShellOp::Copy, P("a.txt"), P("b.txt"), false).ok());
  EXPECT_EQ(t.read("b (copy 2).txt"), "new");
  EXPECT_TRUE(ShellFileOperation(ShellOp::Copy, P("a.txt"), P("b.txt"), true).ok());
  EXPECT_EQ(t.read("b.txt"), "new");
  EXPECT_FALSE(Exists(P("b (copy 3).txt")));
}

TEST_F(ShellOpTest, CopyOntoItselfAlwaysMakesACopy) {
  t.write("a.txt", "x");
  for (bool overwrite : {false, true}) {
    // The target is the folder that already holds a.txt, so source and destination are one file.
    // Overwriting cannot apply to that, and each of the two rounds adds a copy under the next free
    // name.
    EXPECT_TRUE(ShellFileOperation(ShellOp::Copy, P("a.txt"), t.path(), overwrite).ok());
    EXPECT_EQ(t.read("a.txt"), "x");
  }
  EXPECT_EQ(t.read("a (copy).txt"), "x");
  EXPECT_EQ(t.read("a (copy 2).txt"), "x");
}

TEST_F(ShellOpTest, CopyKeepsModeAndTime) {
  t.write("a.sh", "#!/bin/sh\n");
  chmod(P("a.sh").c_str(), 0750);
  // The first entry is the access time, the second the modification time. They differ by one
  // second, so a copy that mixed them up would fail the check below.
  struct timespec times[2] = {{1000000000, 0}, {1000000001, 0}};
  utimensat(AT_FDCWD, P("a.sh").c_str(), times, 0);
  ASSERT_TRUE(ShellFileOperation(ShellOp::Copy, P("a.sh"), P("b.sh"), false).ok());
  struct stat st;
  ASSERT_EQ(stat(P("b.sh").c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions with the setuid, setgid and sticky
  // bits.
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000001);
}

TEST_F(ShellOpTest, WildcardSourceGoesIntoANewFolder) {
  t.write("a.txt", "1");
  t.write("b.txt", "2");
  t.write("c.log", "3");
  // Neither "out" nor "deep" exists yet. With a wildcard source the target is taken as a folder
  // and made with its parents, and each match keeps its name in it.
  ASSERT_TRUE(ShellFileOperation(ShellOp::Copy, P("*.txt"), P("out/deep"), false).ok());
  EXPECT_EQ(t.read("out/deep/a.txt"), "1");
  EXPECT_EQ(t.read("out/deep/b.txt"), "2");
  EXPECT_FALSE(Exists(P("out/deep/c.log")));
  ShellOpResult none = ShellFileOperation(ShellOp::Copy, P("*.none"), P("out"), false);
  EXPECT_EQ(none.code, ENOENT);
}

TEST_F(ShellOpTest, SingleFileToNewPathCreatesParents) {
  t.write("a.txt", "1");
  ASSERT_TRUE(ShellFileOperation(ShellOp::Copy, P("a.txt"), P("x/y/z.txt"), false).ok());
  EXPECT_EQ(t.read("x/y/z.txt"), "1");
  // The final slash makes the missing target a folder, so the file keeps its name there;
  // "x/y/z.txt" above was taken as the new file name.
  ASSERT_TRUE(ShellFileOperation(ShellOp::Copy, P("a.txt"), P("into/"), false).ok());
  EXPECT_EQ(t.read("into/a.txt"), "1");
}

TEST_F(ShellOpTest, FoldersCopyRecursivelyMergeWhenOverwriting) {
  mkdir(P("src").c_str(), 0755);
  mkdir(P("src/sub").c_str(), 0755);
  t.write("src/one", "1");
  t.write("src/sub/two", "2");
  symlink("one", P("src/link").c_str());
  ASSERT_TRUE(ShellFileOperation(ShellOp::Copy, P("src"), P("dst"), false).ok());
  EXPECT_EQ(t.read("dst/sub/two"), "2");
  struct stat st;
  // stat would follow the link to "one" and report a regular file; lstat shows that the link was
  // copied as a link.
  ASSERT_EQ(lstat(P("dst/link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // the target now is an existing folder: the source goes into it
  ASSERT_TRUE(ShellFileOperation(ShellOp::Copy, P("src"), P("dst"), false).ok());
  EXPECT_EQ(t.read("dst/src/sub/two"), "2");
  // copying onto a folder of the same name inside the target merges with overwriting
  t.write("src/one", "changed");
  // The final slash makes dst2 a folder to copy into although it is missing, which gives dst2/src
  // and sets up the collision for the next two copies.
  ASSERT_TRUE(ShellFileOperation(ShellOp::Copy, P("src"), t.path() + "/dst2/", false).ok());
  t.write("dst2/src/extra", "kept");
  ASSERT_TRUE(ShellFileOperation(ShellOp::Copy, P("src"), P("dst2"), true).ok());
  EXPECT_EQ(t.read("dst2/src/one"), "changed");
  EXPECT_EQ(t.read("dst2/src/extra"), "kept");
  // Without overwriting, the existing dst2/src is not merged into: the whole folder goes in under
  // a collision name.
  ASSERT_TRUE(ShellFileOperation(ShellOp::Copy, P("src"), P("dst2"), false).ok());
  EXPECT_TRUE(Exists(P("dst2/src (copy)/sub/two")));
}

TEST_F(ShellOpTest, FolderIntoItselfIsRefused) {
  mkdir(P("d").c_str(), 0755);
  mkdir(P("d/inner").c_str(), 0755);
  t.write("d/f", "x");
  EXPECT_EQ(ShellFileOperation(ShellOp::Copy, P("d"), P("d/inner"), false).code, EINVAL);
  EXPECT_EQ(ShellFileOperation(ShellOp::Move, P("d"), P("d/inner"), false).code, EINVAL);
  EXPECT_EQ(t.read("d/f"), "x");
  // The refusal comes before any folder is made inside the target.
  EXPECT_FALSE(Exists(P("d/inner/d")));
}

TEST_F(ShellOpTest, MoveRenamesOnCollisionOrReplaces) {
  t.write("a.txt", "A");
  t.write("b.txt", "B");
  mkdir(P("to").c_str(), 0755);
  t.write("to/a.txt", "old");
  ASSERT_TRUE(ShellFileOperation(ShellOp::Move, P("a.txt"), P("to"), false).ok());
  EXPECT_FALSE(Exists(P("a.txt")));
  EXPECT_EQ(t.read("to/a.txt"), "old");
  EXPECT_EQ(t.read("to/a (copy).txt"), "A");
  ASSERT_TRUE(ShellFileOperation(ShellOp::Move, P("b.txt"), P("to/a.txt"), true).ok());
  EXPECT_EQ(t.read("to/a.txt"), "B");
  // moving onto itself changes nothing
  EXPECT_TRUE(ShellFileOperation(ShellOp::Move, P("to/a.txt"), P("to"), false).ok());
  EXPECT_EQ(t.read("to/a.txt"), "B");
}

TEST_F(ShellOpTest, RenameStaysInTheSourceFolder) {
  mkdir(P("d").c_str(), 0755);
  t.write("d/old.txt", "x");
  t.write("d/taken.txt", "y");
  // A rename target is a bare name that is placed beside the source, so "new.txt" lands in d.
  ASSERT_TRUE(ShellFileOperation(ShellOp::Rename, P("d/old.txt"), "new.txt", false).ok());
  EXPECT_EQ(t.read("d/new.txt"), "x");
  ASSERT_TRUE(ShellFileOperation(ShellOp::Rename, P("d/new.txt"), "taken.txt", false).ok());
  EXPECT_EQ(t.read("d/taken.txt"), "y");
  EXPECT_EQ(t.read("d/taken (copy).txt"), "x");
  // By now the mask fits both taken.txt and "taken (copy).txt", which cannot share one new name.
  EXPECT_EQ(ShellFileOperation(ShellOp::Rename, P("d/*.txt"), "one.txt", false).code, EINVAL);
  EXPECT_EQ(ShellFileOperation(ShellOp::Rename, P("d/none"), "x", false).code, ENOENT);
}

TEST_F(ShellOpTest, DeleteWildcardsFoldersAndMissing) {
  t.write("a.tmp", "");
  t.write("b.tmp", "");
  t.write("keep.txt", "");
  mkdir(P("tree.tmp").c_str(), 0755);
  t.write("tree.tmp/inner", "");
  mkdir(P("target").c_str(), 0755);
  t.write("target/precious", "p");
  symlink(P("target").c_str(), P("link.tmp").c_str());
  // The mask fits two files, a folder with content and a link to a folder; one call removes all
  // four.
  ASSERT_TRUE(ShellFileOperation(ShellOp::Delete, P("*.tmp"), "", false).ok());
  EXPECT_FALSE(Exists(P("a.tmp")));
  EXPECT_FALSE(Exists(P("tree.tmp")));
  EXPECT_FALSE(Exists(P("link.tmp")));
  EXPECT_EQ(t.read("target/precious"), "p");  // a link is removed, never followed
  EXPECT_TRUE(Exists(P("keep.txt")));
  // The same mask now finds nothing, which is reported as ENOENT and not as success.
  EXPECT_EQ(ShellFileOperation(ShellOp::Delete, P("*.tmp"), "", false).code, ENOENT);
  EXPECT_EQ(ShellFileOperation(ShellOp::Delete, "", "", false).code, ENOENT);
  EXPECT_EQ(ShellFileOperation(ShellOp::Delete, "/", "", false).code, EPERM);
}

TEST_F(ShellOpTest, FileAndFolderNeverReplaceEachOther) {
  t.write("f", "file");
  mkdir(P("d").c_str(), 0755);
  mkdir(P("x").c_str(), 0755);
  mkdir(P("x/f").c_str(), 0755);
  // The target x is an existing folder, so the file would land on x/f, which is a folder.
  // Overwriting does not allow that replacement, and the move must leave its source in place.
  EXPECT_EQ(ShellFileOperation(ShellOp::Copy, P("f"), P("x"), true).code, EISDIR);
  EXPECT_EQ(ShellFileOperation(ShellOp::Move, P("f"), P("x"), true).code, EISDIR);
  EXPECT_EQ(t.read("f"), "file");
}

TEST_F(ShellOpTest, OverlongPathsFailClearly) {
  // Paths may be as long as the system allows (4,095 bytes, names 255); longer ones fail with
  // ENAMETOOLONG and change nothing.
  t.write("a.txt", "x");
  std::string longName(300, 'n');
  // Built from names of 200 bytes, each legal alone, so only the total length breaks the limit.
  // The 300 n's above break the limit for a single name instead.
  std::string longPath = t.path();
  while (longPath.size() < 4200) longPath += "/" + std::string(200, 'd');
  EXPECT_EQ(ShellFileOperation(ShellOp::Copy, P(longName), P("b"), false).code, ENAMETOOLONG);
  EXPECT_EQ(ShellFileOperation(ShellOp::Copy, P("a.txt"), longPath, false).code, ENAMETOOLONG);
  EXPECT_EQ(ShellFileOperation(ShellOp::Copy, P("a.txt"), P(longName), false).code, ENAMETOOLONG);
  EXPECT_EQ(ShellFileOperation(ShellOp::Delete, longPath, "", false).code, ENAMETOOLONG);
  EXPECT_EQ(t.read("a.txt"), "x");
  EXPECT_EQ(ListMatches(t.path() + "/", "*").size(), 1u);  // no folders left half made
}

TEST_F(ShellOpTest, PartialFailureStillDoesTheRest) {
  t.write("a.txt", "1");
  t.write("b.txt", "2");
  mkdir(P("out").c_str(), 0755);
  mkdir(P("out/a.txt").c_str(), 0755);  // blocks a.txt when overwriting
  // a.txt meets the folder out/a.txt and fails, while b.txt is still copied. The result carries
  // the error even though part of the work was done.
  ShellOpResult r = ShellFileOperation(ShellOp::Copy, P("*.txt"), P("out"), true);
  EXPECT_EQ(r.code, EISDIR);
  EXPECT_EQ(t.read("out/b.txt"), "2");
}

TEST_F(ShellOpTest, FailedCopyLeavesTheOldTarget) {
  // /proc/self/mem opens as a regular file but fails on the first read.
  t.write("b.txt", "old");
  EXPECT_EQ(ShellFileOperation(ShellOp::Copy, "/proc/self/mem", P("b.txt"), true).code, EIO);
  EXPECT_EQ(t.read("b.txt"), "old");
  // One entry also means that no "b (copy).txt" was made in place of the failed overwrite.
  EXPECT_EQ(ListMatches(t.path() + "/", "*").size(), 1u);  // no temporary file left
}

}  // namespace
}  // namespace tw::files
