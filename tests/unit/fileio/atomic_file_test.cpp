// Atomic replacement: links, targets that are not regular files, temporary files left by a
// killed writer, and the removal of temporary files when a signal ends the process.
#include "fileio/atomic_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "fileio/live_temp_files.h"
#include "support/engine_fixture.h"

namespace tw::fileio {
namespace {

namespace fs = std::filesystem;

// The names in `folder` other than `keep`.
std::vector<std::string> Others(const std::string& folder, const std::string& keep) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    if (e.path().filename() != keep) names.push_back(e.path().filename().string());
  return names;
}

TEST(AtomicFile, LinksAreFollowedOrReplacedAsAsked) {
  test::TempDir dir;
  dir.write("target", "old");
  fs::create_symlink(dir.file("target"), dir.file("link"));
  AtomicWriteOptions follow;
  ASSERT_TRUE(WriteFileAtomically(dir.file("link"), "through", follow).ok());
  EXPECT_TRUE(fs::is_symlink(dir.file("link")));
  EXPECT_EQ(dir.read("target"), "through");

  AtomicWriteOptions replace;
  replace.links = Links::ReplaceLink;
  ASSERT_TRUE(WriteFileAtomically(dir.file("link"), "instead", replace).ok());
  EXPECT_FALSE(fs::is_symlink(dir.file("link")));
  EXPECT_EQ(dir.read("link"), "instead");
  EXPECT_EQ(dir.read("target"), "through");
}

// Renaming over a device or a pipe would put a regular file in its place.
TEST(AtomicFile, OnlyRegularFilesAreReplaced) {
  test::TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  fs::create_symlink(dir.file("fifo"), dir.file("to-fifo"));
  fs::create_directory(dir.file("folder"));
  bool haveDevice = mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  struct Case {
    std::string path;
    Links links;
    IoFailure failure;
  } cases[] = {
      {dir.file("fifo"), Links::ReplaceTarget, IoFailure::NotRegular},
      {dir.file("fifo"), Links::ReplaceLink, IoFailure::NotRegular},
      {dir.file("to-fifo"), Links::ReplaceTarget, IoFailure::NotRegular},
      {dir.file("folder"), Links::ReplaceLink, IoFailure::IsFolder},
      {dir.file("null"), Links::ReplaceTarget, haveDevice ? IoFailure::NotRegular : IoFailure::None},
  };
  for (const Case& c : cases) {
    if (c.failure == IoFailure::None) continue;
    AtomicWriteOptions o;
    o.links = c.links;
    IoResult r = WriteFileAtomically(c.path, "x", o);
    EXPECT_EQ(r.failure, c.failure) << c.path;
  }
  struct stat st {};
  ASSERT_EQ(lstat(dir.file("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  if (haveDevice) {
    ASSERT_EQ(lstat(dir.file("null").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
  EXPECT_TRUE(fs::is_symlink(dir.file("to-fifo")));
  std::vector<std::string> left = Others(dir.path(), "");
  EXPECT_EQ(left.size(), haveDevice ? 4u : 3u) << "no temporary file is left";
}

// A writer killed with SIGKILL in the middle of its write leaves the old or the new file whole;
// its temporary file goes with the next write once it is stale (a minute old, writer gone).
TEST(AtomicFile, KilledWriterLeavesAWholeFileAndItsTemporaryGoesWithTheNextWrite) {
  test::TempDir dir;
  const std::string oldContent(1 << 20, 'o'), newContent(48 << 20, 'n');
  dir.write("data", oldContent);
  bool caught = false;
  for (int attempt = 0; attempt < 40 && !caught; ++attempt) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      (void)WriteFileAtomically(dir.file("data"), newContent);
      _exit(0);
    }
    std::vector<std::string> temps;
    for (int i = 0; i < 20000 && temps.empty(); ++i) {
      temps = Others(dir.path(), "data");
      if (temps.empty()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::string now = dir.read("data");
    EXPECT_TRUE(now == oldContent || now == newContent) << "size " << now.size();
    temps = Others(dir.path(), "data");
    if (!WIFSIGNALED(status) || temps.empty()) {
      dir.write("data", oldContent);
      continue;
    }
    caught = true;
    ASSERT_EQ(temps.size(), 1u);
    const std::string temp = dir.file(temps[0]);
    EXPECT_EQ(temps[0].rfind(".data.tw-" + std::to_string(pid) + "-", 0), 0u) << temps[0];

    // Still fresh: a writer that may be at work keeps its file.
    ASSERT_TRUE(WriteFileAtomically(dir.file("data"), "second").ok());
    EXPECT_TRUE(fs::exists(temp));
    // A minute old and its writer gone: removed when the next write starts.
    struct timespec old[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, temp.c_str(), old, 0), 0);
    ASSERT_TRUE(WriteFileAtomically(dir.file("data"), "third").ok());
    EXPECT_EQ(dir.read("data"), "third");
    EXPECT_TRUE(Others(dir.path(), "data").empty()) << "stale temporary file removed";
  }
  EXPECT_TRUE(caught) << "no attempt killed the writer in the middle of its write";
}

// A temporary file of a live writer is never taken for stale, however old.
TEST(AtomicFile, TemporaryFilesOfLiveWritersStay) {
  test::TempDir dir;
  dir.write("data", "x");
  const std::string mine = dir.file(".data.tw-" + std::to_string(getpid()) + "-abcdef");
  const std::string unrelated = dir.file(".data.tw-notapid");
  dir.write(".data.tw-" + std::to_string(getpid()) + "-abcdef", "live");
  dir.write(".data.tw-notapid", "user's file");
  struct timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  utimensat(AT_FDCWD, mine.c_str(), old, 0);
  utimensat(AT_FDCWD, unrelated.c_str(), old, 0);
  ASSERT_TRUE(WriteFileAtomically(dir.file("data"), "y").ok());
  EXPECT_TRUE(fs::exists(mine));
  EXPECT_TRUE(fs::exists(unrelated));
}

// A folder is read for stale temporary files once: a write into it removes those of every
// target, names that only look alike stay, and a temporary file that was still young then is
// looked at again by the later writes.
TEST(AtomicFile, StaleTemporaryFilesOfAnyTargetGoAndTheFolderIsReadOnce) {
  test::TempDir dir;
  // A process id that no process has: a child that has ended and been reaped.
  pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string tag = ".tw-" + std::to_string(gone) + "-";
  struct timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  struct Case {
    std::string name;
    bool stale;  // old, of a writer that is gone: removed by the first write
  };
  const Case cases[] = {
      {".other" + tag + "abcdef", true},
      {".a.b.c" + tag + "XYZ123", true},
      {".other.tw-" + std::to_string(getpid()) + "-abcdef", false},  // a live writer's
      {".other.tw-x" + std::to_string(gone) + "-abcdef", false},     // not our pattern
      {"other" + tag + "abcdef", false},                             // no leading dot
      {".other" + tag + "abcde", false},                             // tail too short
  };
  for (const Case& c : cases) {
    dir.write(c.name, "t");
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file(c.name).c_str(), old, 0), 0);
  }
  const std::string young = ".late" + tag + "qwerty";
  dir.write(young, "t");  // young now: kept by the first write, stale by the next
  ASSERT_TRUE(WriteFileAtomically(dir.file("data"), "1").ok());
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir.file(c.name)), !c.stale) << c.name;
  EXPECT_TRUE(fs::exists(dir.file(young)));
  ASSERT_EQ(utimensat(AT_FDCWD, dir.file(young).c_str(), old, 0), 0);
  // Made after the folder was read: not looked for again in this process.
  const std::string later = ".later" + tag + "qwerty";
  dir.write(later, "t");
  ASSERT_EQ(utimensat(AT_FDCWD, dir.file(later).c_str(), old, 0), 0);
  ASSERT_TRUE(WriteFileAtomically(dir.file("data"), "2").ok());
  EXPECT_FALSE(fs::exists(dir.file(young)));
  EXPECT_TRUE(fs::exists(dir.file(later)));
}

// SIGINT, SIGTERM and SIGHUP end a process in the middle of a write; its temporary file goes.
TEST(TempCleanupOnSignals, RemovesTheTemporaryFilesAndEndsByTheSignal) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    test::TempDir dir;
    dir.write("data", "old");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      TempCleanupOnSignals cleanup;
      AtomicStart s = AtomicFile::Begin(dir.file("data"));
      if (!s.ok() || !s.file->Append("half").ok()) _exit(2);
      (void)!write(ready[1], "r", 1);
      for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    ASSERT_EQ(Others(dir.path(), "data").size(), 1u);
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
    EXPECT_TRUE(Others(dir.path(), "data").empty()) << "signal " << sig;
    EXPECT_EQ(dir.read("data"), "old");
  }
}

}  // namespace
}  // namespace tw::fileio
