// The bounded whole-file reader: what it refuses before reading, and the limit while reading.
#include "fileio/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/engine_fixture.h"

namespace tw::fileio {
namespace {

TEST(ReadWholeFile, RefusesWhatIsNotARegularFileWithinTheLimit) {
  test::TempDir dir;
  dir.write("small", "abc");
  dir.write("big", std::string(100, 'x'));
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    FileKinds kinds;
    IoFailure failure;
    int code;
  } cases[] = {
      {dir.file("small"), FileKinds::RegularOnly, IoFailure::None, 0},
      {dir.file("none"), FileKinds::RegularOnly, IoFailure::NotFound, ENOENT},
      {dir.path(), FileKinds::RegularOnly, IoFailure::IsFolder, EISDIR},
      {dir.path(), FileKinds::AnyReadable, IoFailure::IsFolder, EISDIR},
      {"/dev/zero", FileKinds::RegularOnly, IoFailure::NotRegular, EINVAL},
      // Endless devices end at the limit instead of filling memory.
      {"/dev/zero", FileKinds::AnyReadable, IoFailure::TooLarge, EFBIG},
      {"/dev/null", FileKinds::AnyReadable, IoFailure::None, 0},
      // A pipe without a writer is refused at once, not waited for.
      {dir.file("fifo"), FileKinds::RegularOnly, IoFailure::NotRegular, EINVAL},
      {dir.file("big"), FileKinds::RegularOnly, IoFailure::TooLarge, EFBIG},
  };
  for (const Case& c : cases) {
    ReadResult r = ReadWholeFile(c.path, 64);
    if (c.kinds == FileKinds::AnyReadable) r = ReadWholeFile(c.path, 64, c.kinds);
    EXPECT_EQ(r.failure, c.failure) << c.path;
    EXPECT_EQ(r.code, c.code) << c.path;
    if (!r.ok()) EXPECT_EQ(r.bytes, "") << c.path;
  }
  EXPECT_EQ(ReadWholeFile(dir.file("small"), 64).bytes, "abc");
  EXPECT_EQ(ReadWholeFile(dir.file("big"), 100).bytes.size(), 100u) << "exactly the limit is allowed";
  EXPECT_EQ(ReadWholeFile(dir.file("big"), 99).failure, IoFailure::TooLarge);
}

// Files under /proc report size 0 and are still read to their end; a file that cannot be read
// at all (/proc/self/mem at offset 0) is a failure, not an exception.
TEST(ReadWholeFile, FilesWithoutASize) {
  ReadResult status = ReadWholeFile("/proc/self/status", kScriptFileLimit);
  ASSERT_TRUE(status.ok());
  EXPECT_NE(status.bytes.find("Pid:"), std::string::npos);
  ReadResult mem = ReadWholeFile("/proc/self/mem", kScriptFileLimit);
  EXPECT_FALSE(mem.ok());
  EXPECT_EQ(mem.failure, IoFailure::System);
}

}  // namespace
}  // namespace tw::fileio
