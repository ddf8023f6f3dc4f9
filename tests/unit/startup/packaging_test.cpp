// Packaging in-process, on a small stand-in engine file: the request taken from the command
// line, the icon checks, the messages, and the bytes of the produced file.
#include "startup/packaging.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "startup/command_line_codec.h"
#include "startup/container.h"
#include "startup/icon_file.h"
#include "startup/script_cipher.h"
#include "startup/switches.h"
#include "support/engine_fixture.h"

namespace tw::startup {
namespace {

// Hands over the arguments both split and joined, with the line built by the same JoinCommandLine
// that the fixture's Package uses.
PackagingRequest Parse(const std::vector<std::string>& args) {
  return ParsePackagingRequest(args, JoinCommandLine(args));
}

TEST(PackagingRequest, TakenFromTheCommandLine) {
  PackagingRequest r =
      Parse({"tw", "-COMPILE", "a.scp", "/out/a", "-OPTS:/LOGFILE=c:\\l.txt", "-ICON:c:\\a.ico"});
  EXPECT_EQ(r.source, "a.scp");
  EXPECT_EQ(r.destination, "/out/a");
  EXPECT_TRUE(r.hasOptions);
  // The blank that separated the two arguments in the joined line stays at the end of the option
  // text once -ICON: is cut off. Without an icon the text runs to the end of the line and has no
  // such blank, as in "/X=1 /Y=two" below.
  EXPECT_EQ(r.optionText, "/LOGFILE=c:\\l.txt ");
  EXPECT_EQ(r.iconFile, "c:\\a.ico");

  r = Parse({"tw", "-COMPILE", "a.scp", "b", "-ICON:x.ico", "-QUIET"});
  EXPECT_FALSE(r.hasOptions) << "-ICON: counts only after -OPTS:";
  EXPECT_EQ(r.iconFile, "");
  EXPECT_TRUE(r.quiet);

  r = Parse({"tw", "-COMPILE", "a.scp", "b", "-OPTS:"});
  // An empty -OPTS: is not the same as none: hasOptions is what tells the two apart.
  EXPECT_TRUE(r.hasOptions);
  EXPECT_EQ(r.optionText, "");

  r = Parse({"tw", "-COMPILE", "a.scp", "b", "-DEL", "-OPTS:/X=1", "/Y=two"});
  EXPECT_TRUE(r.deleteSource);
  EXPECT_EQ(r.optionText, "/X=1 /Y=two");

  // Both the script's name and the option value contain the letters -DEL, so a search through the
  // joined line would delete the source by mistake.
  r = Parse({"tw", "-COMPILE", "my-DELivery.scp", "b", "-OPTS:/MODEL=X-DELUXE"});
  EXPECT_FALSE(r.deleteSource) << "only a whole -DEL argument deletes the source";
  EXPECT_FALSE(r.quiet);

  // Missing arguments leave the fields empty instead of being read past the end of the list.
  r = Parse({"tw", "-COMPILE"});
  EXPECT_EQ(r.source, "");
  EXPECT_EQ(r.destination, "");
}

// Low byte first: 22 becomes 0x16 0x00. The braces build a string of exactly two characters, so
// zero bytes are kept.
std::string Le16(unsigned v) { return {static_cast<char>(v & 255), static_cast<char>(v >> 8 & 255)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
// One 16-byte directory entry: 16 by 16 pixels, one plane, 32 bits, then the image's size and
// offset. The explicit length 4 keeps the two zero bytes that would otherwise end the literal.
std::string Entry(uint32_t size, uint32_t offset) {
  return std::string("\x10\x10\0\0", 4) + Le16(1) + Le16(32) + Le32(size) + Le32(offset);
}
// A one-image icon file with `extra` bytes of image data after the directory.
std::string Icon(size_t extra = 4) {
  // The header takes 6 bytes and the entry 16, so the image starts at 22. The entry claims 4 bytes
  // whatever `extra` is: a larger value only adds unused bytes, a smaller one would make the file
  // invalid.
  return Le16(0) + Le16(1) + Le16(1) + Entry(4, 22) + std::string(extra, 'i');
}

TEST(IconFile, Checks) {
  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"one image", Icon(), true},
      {"no images", Le16(0) + Le16(1) + Le16(0), true},
      {"shorter than the header", std::string(5, '\0'), false},
      {"first two values 77 and 90", Le16(77) + Le16(90) + Le16(0), false},
      {"directory cut short", Le16(0) + Le16(1) + Le16(2) + Entry(4, 22), false},
      {"image past the end", Le16(0) + Le16(1) + Le16(1) + Entry(5, 22) + "iiii", false},
      {"offset plus size overflows", Le16(0) + Le16(1) + Le16(1) + Entry(2, 0xFFFFFFFF) + "iiii", false},
  };
  // The valid file has 26 bytes. A size of 5 at offset 22 ends at 27, one too far; two entries
  // would need 6 + 32 = 38 bytes; and 0xFFFFFFFF + 2 wraps to 1 in 32 bits, which would look as if
  // it were inside the file.
  for (const Case& c : cases) EXPECT_EQ(IconFileValid(c.bytes), c.valid) << c.what;
}

// A stand-in engine, a script beside it, and the messages packaging shows.
class PackagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    // Copied before setenv, which may invalidate the pointer from getenv. m_hadTmp records whether
    // the variable was set at all, since an empty value and an unset one must be restored
    // differently.
    m_oldTmp = old ? old : "";
    m_hadTmp = old != nullptr;
    setenv("TMPDIR", m_tmp.path().c_str(), 1);
    m_dir.write("engine", m_engine);
    m_dir.write("a.scp", "SOWriteLn>hi\r\n");
    m_env.engineFile = m_dir.file("engine");
    m_env.engineDir = m_dir.path();
    m_messages = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(m_messages);
    if (m_hadTmp)
      setenv("TMPDIR", m_oldTmp.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  // Goes through the real parser, so tests give arguments as a user types them. The namespace is
  // spelled out in the call because this method hides the function of the same name.
  int Package(std::vector<std::string> extra, const std::string& source, const std::string& destination) {
    std::vector<std::string> args = {"tarnwick", "-COMPILE", source, destination};
    args.insert(args.end(), extra.begin(), extra.end());
    platform::ConsoleUi ui(m_messages);
    return startup::Package(ParsePackagingRequest(args, JoinCommandLine(args)), m_env, ui);
  }
  // Returns all that was written since the stream was opened, not just the last run's messages.
  // The flush and rewind are needed to turn from writing to reading.
  std::string Messages() {
    std::fflush(m_messages);
    std::rewind(m_messages);
    std::string s;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, m_messages)) > 0) s.append(buf, n);
    return s;
  }
  bool TempFolderEmpty() { return std::filesystem::is_empty(m_tmp.path()); }

  test::TempDir m_tmp;  // created before TMPDIR points at it
  test::TempDir m_dir;
  // 1 + 12 + 1 = 14 bytes; the count keeps the zero byte at the end. The literal is split because
  // the E after \x7f would be read as another hex digit.
  std::string m_engine = std::string(
      "\x7f"
      "ELF stand-in\0",
      14);
  PackagingEnvironment m_env;
  std::FILE* m_messages = nullptr;
  std::string m_oldTmp;
  bool m_hadTmp = false;
};

TEST_F(PackagingTest, TagsInTheirOrder) {
  const std::string dest = m_dir.file("out");
  ASSERT_EQ(Package({}, m_dir.file("a.scp"), dest), 0);
  EXPECT_EQ(Messages(), "Created: " + dest + "\n");

  const std::string out = m_dir.read("out");
  const std::string script = EncipherScript("SOWriteLn>hi\r\n");
  ASSERT_EQ(out.substr(0, m_engine.size()), m_engine);
  // [\s\S] also matches line ends, which enciphered bytes may contain. The exact count and the
  // match over the whole tail leave no room for further tags.
  std::regex tags(std::string("SO!#SCRIPT1") + "[\\s\\S]{" + std::to_string(script.size()) + "}" +
                  "EO!#SCRIPT1SO!#CDT[0-9]{8}EO!#CDT");
  EXPECT_TRUE(std::regex_match(out.substr(m_engine.size()), tags));
  EXPECT_EQ(FindTag(out, "script1"), script);
  EXPECT_FALSE(FindTag(out, "commandline").has_value());
  EXPECT_FALSE(FindTag(out, "icon").has_value());

  struct stat st {};
  ASSERT_EQ(stat(dest.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_TRUE(TempFolderEmpty()) << "the temporary file is removed";
  EXPECT_TRUE(std::filesystem::exists(m_dir.file("a.scp")));
}

TEST_F(PackagingTest, OptionsAndIcon) {
  m_dir.write("a.ico", Icon());
  const std::string dest = m_dir.file("out");
  ASSERT_EQ(
      Package({"-QUIET", "-OPTS:/X=1", "/Y=two", "-ICON:" + m_dir.file("a.ico")}, m_dir.file("a.scp"), dest),
      0);
  EXPECT_EQ(Messages(), "");
  const std::string out = m_dir.read("out");
  const std::string tail = out.substr(m_engine.size());
  const std::string options = EncodeCommandLine("/X=1 /Y=two ");
  // A tag that is not found gives npos, the largest value, and so fails where it stands on the
  // left of a comparison. SO!#ICON stands only on the right; FindTag below covers it.
  EXPECT_EQ(tail.find("SO!#SCRIPT1"), 0u);
  EXPECT_LT(tail.find("EO!#SCRIPT1"), tail.find("SO!#COMMANDLINE"));
  EXPECT_LT(tail.find("EO!#COMMANDLINE"), tail.find("SO!#CDT"));
  EXPECT_LT(tail.find("EO!#CDT"), tail.find("SO!#ICON"));
  EXPECT_EQ(FindTag(out, "commandline"), options);
  EXPECT_EQ(FindTag(out, "icon"), Icon());
  EXPECT_TRUE(tail.ends_with("EO!#ICON"));
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(PackagingTest, IconWithEmptyOptionsKeepsAnEmptyCommandLineTag) {
  m_dir.write("a.ico", Icon());
  // With nothing between -OPTS: and -ICON: the option text is empty, and the tag must still be
  // written: FindTag has to return an empty value, not no value.
  ASSERT_EQ(Package({"-OPTS:-ICON:" + m_dir.file("a.ico")}, m_dir.file("a.scp"), m_dir.file("out")), 0);
  const std::string out = m_dir.read("out");
  EXPECT_EQ(FindTag(out, "commandline"), "");
  EXPECT_EQ(FindTag(out, "icon"), Icon());
}

TEST_F(PackagingTest, IconChecksReportAndGoOn) {
  // The whole file is 22 bytes over the limit but well formed. Such an icon is reported and still
  // packaged, while an invalid one is reported and left out; both runs end with 0.
  m_dir.write("big.ico", Icon(kIconSizeLimit));
  m_dir.write("bad.ico", "MZ not an icon");
  ASSERT_EQ(Package({"-OPTS:/X=1 -ICON:" + m_dir.file("big.ico")}, m_dir.file("a.scp"), m_dir.file("big")),
            0);
  EXPECT_EQ(Messages(), std::string(kIconTooLarge) + "\nCreated: " + m_dir.file("big") + "\n");
  EXPECT_EQ(FindTag(m_dir.read("big"), "icon"), Icon(kIconSizeLimit));

  ASSERT_EQ(Package({"-QUIET", "-OPTS:/X=1 -ICON:" + m_dir.file("bad.ico")}, m_dir.file("a.scp"),
                    m_dir.file("bad")),
            0);
  // Searches instead of comparing, because the first run's messages are still in the stream.
  // -QUIET does not hide this one.
  EXPECT_NE(Messages().find(std::string(kIconInvalid) + "\n"), std::string::npos);
  const std::string bad = m_dir.read("bad");
  EXPECT_FALSE(FindTag(bad, "icon").has_value());
  EXPECT_EQ(FindTag(bad, "commandline"), EncodeCommandLine("/X=1 "));
}

TEST_F(PackagingTest, MissingFolderOrSource) {
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    std::string source, destination, messages;
  } cases[] = {
      {"destination without a folder part",
       {},
       m_dir.file("a.scp"),
       "out",
       std::string(kNoDestinationFolder) + "\n"},
      {"destination folder missing",
       {"-QUIET"},
       m_dir.file("a.scp"),
       m_dir.file("no/out"),
       std::string(kNoDestinationFolder) + "\n"},
      {"missing source",
       {},
       m_dir.file("none.scp"),
       m_dir.file("out"),
       "Error: " + m_dir.file("none.scp") + " does not exist.\n"},
      {"missing source, quiet", {"-QUIET"}, m_dir.file("none.scp"), m_dir.file("out"), ""},
  };
  // -QUIET silences the missing source but not the missing destination folder; the status is 1 in
  // every row.
  for (const Case& c : cases) {
    std::FILE* fresh = std::tmpfile();
    // Gives each row an empty stream. The swap comes before the close, so m_messages stays an open
    // file for TearDown to close.
    std::swap(fresh, m_messages);
    std::fclose(fresh);
    EXPECT_EQ(Package(c.extra, c.source, c.destination), 1) << c.what;
    EXPECT_EQ(Messages(), c.messages) << c.what;
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("out"))) << c.what;
  }
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(PackagingTest, DeleteSourceAndReplaceDestination) {
  m_dir.write("out", "old content");
  chmod(m_dir.file("out").c_str(), 0640);
  ASSERT_EQ(Package({"-DEL", "-QUIET"}, m_dir.file("a.scp"), m_dir.file("out")), 0);
  EXPECT_FALSE(std::filesystem::exists(m_dir.file("a.scp")));
  EXPECT_EQ(m_dir.read("out").substr(0, m_engine.size()), m_engine);
  struct stat st {};
  ASSERT_EQ(stat(m_dir.file("out").c_str(), &st), 0);
  // 0640 becomes 0750: whoever could read the old file may now execute the new one, and others
  // still get nothing.
  EXPECT_EQ(st.st_mode & 0777, 0750u);
}

TEST_F(PackagingTest, WriteFailureIsReported) {
  // A folder in the destination's place makes the write fail even for root, whom permission bits
  // would not stop.
  std::filesystem::create_directory(m_dir.file("out"));
  EXPECT_EQ(Package({"-QUIET"}, m_dir.file("a.scp"), m_dir.file("out")), 1);
  EXPECT_NE(Messages().find(m_dir.file("out")), std::string::npos);
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(PackagingTest, RunsThePackerBesideTheEngine) {
  m_dir.write("upx", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/packer-args\"\n");
  chmod(m_dir.file("upx").c_str(), 0755);
  ASSERT_EQ(Package({"-QUIET"}, m_dir.file("a.scp"), m_dir.file("out dir")), 0);
  EXPECT_EQ(m_dir.read("packer-args"), "-9|-qqq|--force|" + m_dir.file("out dir") + "|");
}

}  // namespace
}  // namespace tw::startup
