// The script container: finding tags by the search rules, appending and saving.
#include "startup/container.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "support/engine_fixture.h"

namespace tw::startup {
namespace {

// Tests a file format in which payloads follow the engine's bytes, each between SO!# and EO!#
// markers that carry the tag name in upper case. FindTag is tried on images in memory;
// ContainerImage works on files, loading the engine when first needed, adding tags at the end and
// writing the result with Save. Throughout, an absent tag is kept apart from an empty one: FindTag
// returns nullopt, while ReadTag succeeds and leaves the caller's string as it was.
struct FindCase {
  const char* what;
  std::string image;
  const char* name;
  std::optional<std::string> payload;
};

TEST(ContainerFindTag, SearchRules) {
  const std::string tagged = std::string(
                                 "\x7f"
                                 "ELF\0\0junk",
                                 9) +
                             "SO!#SCRIPT1abcEO!#SCRIPT1";
  // The close marker is the first one in the whole image, not the first after the open marker. So
  // EO!#CDTxxSO!#CDTabcEO!#CDT gives an empty payload, not abc. Markers count only with their full
  // name, which is why EO!#B can stand inside the payload of A.
  const FindCase cases[] = {
      {"lower-case name", tagged, "script1", "abc"},
      {"mixed-case name", tagged, "Script1", "abc"},
      {"upper-case name", tagged, "SCRIPT1", "abc"},
      {"absent tag", tagged, "cdt", std::nullopt},
      {"empty payload", "SO!#CDTEO!#CDT", "cdt", ""},
      {"missing close marker", "SO!#CDT20240101 and the rest of the file", "cdt", ""},
      {"close marker only before the open marker", "EO!#CDTxxSO!#CDTabc", "cdt", ""},
      {"first close marker lies before the open marker", "EO!#CDTxxSO!#CDTabcEO!#CDT", "cdt", ""},
      {"same tag twice: the first wins", "SO!#AoneEO!#ASO!#AtwoEO!#A", "a", "one"},
      {"lower-case markers are not tags", "so!#cdtabceo!#cdt", "cdt", std::nullopt},
      {"payload holds NUL and marker-like bytes", std::string("SO!#X\0SO!#YEO!#X", 16), "x",
       std::string("\0SO!#Y", 6)},
      {"close marker of another name does not end the payload", "SO!#AbEO!#BcEO!#A", "a", "bEO!#Bc"},
  };
  for (const FindCase& c : cases) {
    std::optional<std::string_view> got = FindTag(c.image, c.name);
    ASSERT_EQ(got.has_value(), c.payload.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(std::string(*got), *c.payload) << c.what;
    }
  }
}

TEST(ContainerImage, AppendSaveAndReadBack) {
  test::TempDir dir;
  // The NUL and the 0xFF byte show that the engine is copied as binary data, not as text.
  const std::string engine = std::string(
      "\x7f"
      "ELF engine bytes\0\xff",
      19);
  dir.write("engine", engine);

  ContainerImage image(dir.file("engine"));
  ASSERT_TRUE(image.AppendTag("Script1", std::string("p\0q", 3)).ok());  // loads the engine first
  ASSERT_TRUE(image.AppendTag("cdt", "").ok());
  // The same name in another case adds a second tag and replaces nothing; reading it back below
  // returns the first.
  ASSERT_TRUE(image.AppendTag("script1", "second").ok());
  ASSERT_TRUE(image.Save(dir.file("out")).ok());
  EXPECT_EQ(dir.read("out"), engine + "SO!#SCRIPT1" + std::string("p\0q", 3) + "EO!#SCRIPT1" +
                                 "SO!#CDTEO!#CDT" + "SO!#SCRIPT1secondEO!#SCRIPT1");

  ContainerImage reread(dir.file("engine"));
  ASSERT_TRUE(reread.Load(dir.file("out")).ok());
  std::string payload = "unchanged";
  ASSERT_TRUE(reread.ReadTag("SCRIPT1", payload).ok());
  EXPECT_EQ(payload, std::string("p\0q", 3));
  // Refilled before each read, so that an emptied string can be told from an untouched one.
  payload = "unchanged";
  ASSERT_TRUE(reread.ReadTag("cdt", payload).ok());
  EXPECT_EQ(payload, "");
  payload = "unchanged";
  ASSERT_TRUE(reread.ReadTag("commandline", payload).ok());
  EXPECT_EQ(payload, "unchanged");
}

TEST(ContainerImage, TagFromFileAndFailures) {
  test::TempDir dir;
  dir.write("engine", "ENGINE");
  dir.write("payload", "from a file");
  ContainerImage image(dir.file("engine"));
  ASSERT_TRUE(image.AppendTagFromFile("x", dir.file("payload")).ok());
  EXPECT_EQ(image.bytes(), "ENGINESO!#Xfrom a fileEO!#X");

  // The error must name the file, and the image must stay as it was, with no half-written tag.
  IoStatus missing = image.AppendTagFromFile("x", dir.file("nothing"));
  EXPECT_NE(missing.error.find(dir.file("nothing")), std::string::npos) << missing.error;
  EXPECT_EQ(image.bytes(), "ENGINESO!#Xfrom a fileEO!#X");

  ContainerImage noEngine(dir.file("no-engine"));
  std::string payload = "kept";
  // Reading needs the engine loaded first; when that fails, the status reports it and the payload
  // keeps its value.
  EXPECT_FALSE(noEngine.ReadTag("x", payload).ok());
  EXPECT_EQ(payload, "kept");

  // An image that stays empty writes nothing.
  dir.write("empty-engine", "");
  ContainerImage empty(dir.file("empty-engine"));
  ASSERT_TRUE(empty.Save(dir.file("out")).ok());
  EXPECT_FALSE(std::ifstream(dir.file("out")).good());
}

// The engine finds tags by searching its whole file, so its own code and data must not contain
// an upper-case marker anywhere.
TEST(ContainerImage, EngineBinaryHoldsNoMarkers) {
  std::string engine;
  ASSERT_TRUE(ReadFileBytes(TARNWICK_BINARY, engine).ok());
  // An empty string would pass both searches below without proving anything.
  ASSERT_FALSE(engine.empty());
  // Tags are found by first occurrence and the engine comes before them, so a marker inside it
  // could hide a real one. Searching for the bare prefix covers every tag name.
  EXPECT_EQ(engine.find("SO!#"), std::string::npos);
  EXPECT_EQ(engine.find("EO!#"), std::string::npos);
}

}  // namespace
}  // namespace tw::startup
