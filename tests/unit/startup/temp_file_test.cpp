// Temporary files: private, exclusive, always removed; the fallback beside the engine.
#include "startup/temp_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "support/engine_fixture.h"

namespace tw::startup {
namespace {

// Points TMPDIR somewhere for one test and restores it.
class ScopedTmpDir {
 public:
  explicit ScopedTmpDir(const std::string& value) {
    const char* old = std::getenv("TMPDIR");
    m_had = old != nullptr;
    if (old) m_old = old;
    setenv("TMPDIR", value.c_str(), 1);
  }
  ~ScopedTmpDir() {
    if (m_had)
      setenv("TMPDIR", m_old.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  bool m_had = false;
  std::string m_old;
};

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

TEST(TempFile, PrivateAndRemoved) {
  test::TempDir tmp;
  test::TempDir engineDir;
  ScopedTmpDir env(" " + tmp.path() + " ");
  EXPECT_EQ(TempFolder(), tmp.path() + "/");
  std::string path;
  {
    std::optional<TempFile> f = TempFile::Create(engineDir.path());
    ASSERT_TRUE(f.has_value());
    path = f->path();
    EXPECT_EQ(path.rfind(tmp.path() + "/vrrt", 0), 0u) << path;
    EXPECT_EQ(ModeOf(path), 0600u);
    std::optional<TempFile> moved = std::move(f);
    EXPECT_TRUE(std::filesystem::exists(path)) << "a moved-from file does not remove it";
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TempFile, FallbackBesideTheEngineIsExclusive) {
  test::TempDir engineDir;
  ScopedTmpDir env(engineDir.file("missing"));
  std::optional<TempFile> first = TempFile::Create(engineDir.path());
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->path().rfind(engineDir.path() + "/", 0), 0u);
  EXPECT_TRUE(first->path().ends_with("vrrt1a.tmp")) << first->path();
  EXPECT_EQ(ModeOf(first->path()), 0600u);
  // The fallback name changes once a second: a second file in the same second must not reuse it.
  std::optional<TempFile> second = TempFile::Create(engineDir.path());
  if (second) {
    EXPECT_NE(second->path(), first->path());
  }
}

TEST(TempFile, DefaultFolder) {
  ScopedTmpDir env("");
  EXPECT_EQ(TempFolder(), "/tmp/");
}

}  // namespace
}  // namespace tw::startup
