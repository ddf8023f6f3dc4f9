// Library files the engine may load: only its own user's or root's, changeable by no one else.
#include "fileio/trusted_library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/engine_fixture.h"

namespace tw::fileio {
namespace {

// One library file and its folder serve every check, so the order matters: modes first, then
// links, then the changes of owner, which need root and are not undone.
TEST(TrustedLibraryFile, OwnerAndRights) {
  test::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  dir.write("lib.so", "not really a library");
  const std::string lib = dir.file("lib.so");
  // The last two rows differ only in the sticky bit: 0777 lets anyone swap the file for another,
  // while under 01777 only the owner of the file or folder, or root, can rename or delete it.
  struct Case {
    const char* what;
    mode_t fileMode;
    mode_t folderMode;
    bool trusted;
  } cases[] = {
      {"ours, changeable by us only", 0644, 0755, true},
      {"changeable by our group", 0664, 0775, true},
      {"file changeable by everyone", 0666, 0755, false},
      {"folder changeable by everyone", 0644, 0777, false},
      {"sticky folder changeable by everyone (like /tmp)", 0644, 01777, true},
  };
  for (const Case& c : cases) {
    // chmod sets the exact bits, whatever the umask.
    ASSERT_EQ(::chmod(lib.c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), c.folderMode), 0);
    std::string why;
    EXPECT_EQ(TrustedLibraryFile(lib, why), c.trusted) << c.what << ": " << why;
    if (!c.trusted) EXPECT_NE(why.find(lib), std::string::npos) << c.what;
  }
  // The last row left the folder at 01777.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(lib.c_str(), 0644), 0);

  std::string why;
  EXPECT_FALSE(TrustedLibraryFile(dir.file("missing.so"), why));
  // A link of ours to a file of ours is fine.
  ASSERT_EQ(::symlink(lib.c_str(), dir.file("link.so").c_str()), 0);
  EXPECT_TRUE(TrustedLibraryFile(dir.file("link.so"), why)) << why;

  // The skip returns from the test here; the checks above have already run.
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  // lchown changes the link itself, not its target, so only the link's owner can cause this
  // refusal.
  ASSERT_EQ(::lchown(dir.file("link.so").c_str(), 65534, 65534), 0);
  EXPECT_FALSE(TrustedLibraryFile(dir.file("link.so"), why)) << "a link planted by another user";
  ASSERT_EQ(::chown(lib.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(TrustedLibraryFile(lib, why));
  EXPECT_NE(why.find("belongs to another user"), std::string::npos) << why;
}

}  // namespace
}  // namespace tw::fileio
