// Round trips as a user does them with the real engine: package a script with -COMPILE, run the
// produced executable from another folder, and look at what it printed, its exit code and the
// tags at its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "startup/command_line_codec.h"
#include "startup/container.h"
#include "startup/file_io.h"
#include "startup/script_cipher.h"
#include "support/engine_fixture.h"
#include "unit/startup/run_program.h"

namespace tw::startup {
namespace {

// Prints what the script sees of its parameters and ends with exit code 3.
const char kShowParameters[] =
    "SOWriteLn>parms=%MACRO_PARMS%\r\n"
    "SOWriteLn>x=%X% y=%Y% greeting=%greeting%\r\n"
    "SOWriteLn>line=%COMMAND_LINE%\r\n"
    "Exit>3\r\n";

class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override { m_src.write("a.scp", kShowParameters); }
  // Runs the engine in the source folder: tarnwick -COMPILE a.scp ./a.bin EXTRA...
  test::ProgramOutcome Compile(std::vector<std::string> extra, const std::string& source = "a.scp",
                               const std::string& destination = "./a.bin") {
    std::vector<std::string> argv = {TARNWICK_BINARY, "-COMPILE", source, destination};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return test::RunProgram(argv, m_src.path());
  }
  // Runs the produced executable from another folder.
  test::ProgramOutcome RunPackaged(std::vector<std::string> args = {}) {
    args.insert(args.begin(), exe());
    return test::RunProgram(args, m_elsewhere.path());
  }
  std::string exe() const { return m_src.file("a.bin"); }
  // The bytes after the engine's own file.
  std::string Tail() {
    std::string engine, packaged;
    EXPECT_TRUE(ReadFileBytes(TARNWICK_BINARY, engine).ok());
    EXPECT_TRUE(ReadFileBytes(exe(), packaged).ok());
    EXPECT_EQ(packaged.compare(0, engine.size(), engine), 0)
        << "the engine's file comes first, byte for byte";
    return packaged.size() >= engine.size() ? packaged.substr(engine.size()) : std::string();
  }

  test::TempDir m_src;
  test::TempDir m_elsewhere;
};

TEST_F(RoundTrip, WithoutOptions) {
  test::ProgramOutcome c = Compile({});
  EXPECT_EQ(c.exitCode, 0);
  EXPECT_EQ(c.err, "Created: ./a.bin\n");

  test::ProgramOutcome r = RunPackaged({"/greeting=hi", "-COMPILE"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_EQ(r.out, "parms=\nx=%X% y=%Y% greeting=hi\nline=" + exe() + " /greeting=hi -COMPILE\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(std::filesystem::exists(m_elsewhere.file("-COMPILE")));

  const std::string tail = Tail();
  const std::string script = EncipherScript(kShowParameters);
  EXPECT_TRUE(std::regex_match(tail, std::regex("SO!#SCRIPT1[\\s\\S]{" + std::to_string(script.size()) +
                                                "}EO!#SCRIPT1SO!#CDT[0-9]{8}EO!#CDT")));
  EXPECT_EQ(FindTag(tail, "script1"), script);
}

TEST_F(RoundTrip, WithOptions) {
  test::ProgramOutcome c = Compile({"-QUIET", "-OPTS:/X=1", "/Y=two", "-NOSYSTRAY"});
  EXPECT_EQ(c.exitCode, 0);
  EXPECT_EQ(c.err, "");

  test::ProgramOutcome r = RunPackaged({"/greeting=hi"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_EQ(r.out, "parms=X=1 /Y=two\nx=1 y=two greeting=hi\nline=" + exe() + " /greeting=hi\n");

  const std::string tail = Tail();
  EXPECT_EQ(FindTag(tail, "commandline"), EncodeCommandLine("/X=1 /Y=two -NOSYSTRAY"));
  EXPECT_LT(tail.find("EO!#SCRIPT1"), tail.find("SO!#COMMANDLINE"));
  EXPECT_LT(tail.find("EO!#COMMANDLINE"), tail.find("SO!#CDT"));
  EXPECT_TRUE(tail.ends_with("EO!#CDT"));
}

TEST_F(RoundTrip, WithIconAndDeletedSource) {
  // A one-image icon file: header, one directory entry, four bytes of image.
  const std::string icon = std::string("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0\4\0\0\0\x16\0\0\0iiii", 26);
  m_src.write("a.ico", icon);
  test::ProgramOutcome c = Compile({"-DEL", "-OPTS:-ICON:" + m_src.file("a.ico")});
  EXPECT_EQ(c.exitCode, 0);
  EXPECT_EQ(c.err, "Created: ./a.bin\n");
  EXPECT_FALSE(std::filesystem::exists(m_src.file("a.scp")));

  test::ProgramOutcome r = RunPackaged();
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_EQ(r.out, "parms=\nx=%X% y=%Y% greeting=%greeting%\nline=" + exe() + "\n");

  const std::string tail = Tail();
  EXPECT_EQ(FindTag(tail, "commandline"), "");
  EXPECT_EQ(FindTag(tail, "icon"), icon);
  EXPECT_TRUE(
      std::regex_match(tail, std::regex("SO!#SCRIPT1[\\s\\S]*EO!#SCRIPT1SO!#COMMANDLINEEO!#COMMANDLINE"
                                        "SO!#CDT[0-9]{8}EO!#CDTSO!#ICON[\\s\\S]{26}EO!#ICON")));
}

TEST_F(RoundTrip, MissingSourceOrFolder) {
  // A failed packaging exits with 1, also when -QUIET keeps it from saying so.
  test::ProgramOutcome quiet = Compile({"-QUIET"}, "none.scp");
  EXPECT_EQ(quiet.exitCode, 1);
  EXPECT_EQ(quiet.out + quiet.err, "");

  test::ProgramOutcome loud = Compile({}, "none.scp");
  EXPECT_EQ(loud.err, "Error: none.scp does not exist.\n");
  EXPECT_EQ(loud.exitCode, 1);

  test::ProgramOutcome noFolder = Compile({}, "a.scp", "a.bin");
  EXPECT_EQ(noFolder.err, "Error: Destination Folder Does Not Exist.\n");
  EXPECT_EQ(noFolder.exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(exe()));
  EXPECT_FALSE(std::filesystem::exists(m_src.file("a.bin")));
}

TEST_F(RoundTrip, Utf16ScriptWithItsMark) {
  // "SOWriteLn>grüße €" CR LF "Exit>3", UTF-16 LE with its byte-order mark.
  std::u16string text = u"SOWriteLn>gr\u00fc\u00dfe \u20ac\r\nExit>3";
  std::string bytes = "\xFF\xFE";
  for (char16_t ch : text) {
    bytes += static_cast<char>(ch & 0xFF);
    bytes += static_cast<char>(ch >> 8);
  }
  m_src.write("a.scp", bytes);
  ASSERT_EQ(Compile({"-QUIET"}).exitCode, 0);
  EXPECT_EQ(FindTag(Tail(), "script1"), EncipherScript(bytes)) << "the mark is enciphered with the script";
  test::ProgramOutcome r = RunPackaged();
  EXPECT_EQ(r.out,
            "gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC\n");
  EXPECT_EQ(r.exitCode, 3);
}

TEST_F(RoundTrip, EmptyScriptIsNoScript) {
  m_src.write("a.scp", "");
  ASSERT_EQ(Compile({"-QUIET"}).exitCode, 0);
  test::ProgramOutcome r = RunPackaged({"/greeting=hi"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out + r.err, "");
}

// A packaged executable given -COMPILE runs its own script and packages nothing.
TEST_F(RoundTrip, PackagedExecutableIgnoresCompile) {
  ASSERT_EQ(Compile({"-QUIET"}).exitCode, 0);
  m_elsewhere.write("b.scp", "SOWriteLn>other\r\n");
  test::ProgramOutcome r = RunPackaged({"-COMPILE", "b.scp", "./b.bin"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out.substr(0, 6), "parms=");
  EXPECT_FALSE(std::filesystem::exists(m_elsewhere.file("b.bin")));
}

TEST(Engine, WithoutTagsEndsAtOnce) {
  test::TempDir dir;
  for (std::vector<std::string> args : {std::vector<std::string>{TARNWICK_BINARY},
                                        std::vector<std::string>{TARNWICK_BINARY, "-HIDE", "x.scp"}}) {
    test::ProgramOutcome r = test::RunProgram(args, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out + r.err, "");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A command-line tag that is not valid Base64 stops the executable before its script runs.
TEST(Engine, DamagedCommandLineTag) {
  test::TempDir dir;
  ContainerImage image(TARNWICK_BINARY);
  ASSERT_TRUE(image.AppendTag("script1", EncipherScript("SOWriteLn>ran\r\n")).ok());
  ASSERT_TRUE(image.AppendTag("commandline", "np2").ok());
  ASSERT_TRUE(image.Save(dir.file("bad.bin"), 0755).ok());
  test::ProgramOutcome r = test::RunProgram({dir.file("bad.bin")}, dir.path());
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Base64: Incorrect string format\n");
}

}  // namespace
}  // namespace tw::startup
