// The engine's libraries loaded on first use: an engine whose libraries are missing or belong to
// another build says so where the script's command fails, and goes on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "support/engine_fixture.h"
#include "unit/startup/run_program.h"

namespace tw::startup {
namespace {

namespace fs = std::filesystem;

class EngineLibraries : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string dir : {std::string(TARNWICK_MODULE_INSTALL_DIR), std::string("/usr/lib/tarnwick")})
      if (fs::exists(dir + "/libtarnwick_net.so")) GTEST_SKIP() << "an installed engine's libraries would be found";
    fs::copy_file(TARNWICK_BINARY, m_dir.file("tarnwick"));
    // Port 9 (discard) on the loopback: nothing is sent when the library is not there.
    m_dir.write("web.scp",
                "HTTPRequest>http://127.0.0.1:9/,,GET,,answer\r\n"
                "SOWriteLn>went on\r\n");
  }
  test::ProgramOutcome Run() { return test::RunProgram({m_dir.file("tarnwick"), "run", "web.scp"}, m_dir.path()); }
  test::TempDir m_dir;
};

TEST_F(EngineLibraries, MissingLibraryIsNamedAndTheRunGoesOn) {
  test::ProgramOutcome r = Run();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "went on\n");
  EXPECT_NE(r.err.find("the network commands are not available: libtarnwick_net.so was not found in"),
            std::string::npos)
      << r.err;
}

TEST_F(EngineLibraries, LibraryOfAnotherBuildIsRefused) {
  // The sound library in the network library's place: its table is not the one asked for.
  fs::copy_file(fs::path(TARNWICK_BINARY).parent_path() / "libtarnwick_sound.so", m_dir.file("libtarnwick_net.so"));
  test::ProgramOutcome r = Run();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "went on\n");
  EXPECT_NE(r.err.find("libtarnwick_net.so belongs to another build of the engine"), std::string::npos) << r.err;
}

TEST_F(EngineLibraries, LibraryEveryoneCanChangeIsNotLoaded) {
  // The real network library, but in a state where any user could have replaced it.
  const std::string planted = m_dir.file("libtarnwick_net.so");
  fs::copy_file(fs::path(TARNWICK_BINARY).parent_path() / "libtarnwick_net.so", planted);
  ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
  test::ProgramOutcome r = Run();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "went on\n");
  EXPECT_NE(r.err.find("libtarnwick_net.so can be changed by every user: not loaded"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tw::startup
