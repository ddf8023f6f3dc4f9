// Masks, specifications and folder listings.
#include "commands/files/files_match.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "commands/files/files_paths.h"
#include "support/engine_fixture.h"

namespace tw::files {
namespace {

// A mask has to cover the whole name: "a?c" needs exactly one character for the "?", so "ac" and
// "abbc" both fail. An empty mask does not match "a", and two stars in a row act like one.
TEST(FilesMask, MatchTable) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "anything", true},
      {"*", ".hidden", true},
      {"*.*", "noext", true},       // "*.*" is every name
      {"*.txt", "a.txt", true},
      {"*.txt", "a.txt.bak", false},
      {"*.txt", "a.TXT", false},    // names are case-sensitive here
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a?c", "abbc", false},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},
      {"report*.*", "report2", true},  // a final ".*" may match nothing
      {"report*.*", "report2.txt", true},
      {"report*.*", "other.txt", false},
      {"*.", "x.", true},
      {"exact.txt", "exact.txt", true},
      {"exact.txt", "exact.txtx", false},
      {"[ab].txt", "[ab].txt", true},  // brackets are plain characters
      {"[ab].txt", "a.txt", false},
      {"", "a", false},
      {"**a", "a", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchMask(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
}

// The cut falls after the last slash, which stays with the folder, so folder plus mask gives the
// spec back: "a/b/c" becomes "a/b/" and "c". Without a slash the folder is empty; with a final one
// the mask is.
TEST(FilesMask, SplitSpecTable) {
  struct Case {
    const char* spec;
    const char* folder;
    const char* mask;
  } cases[] = {
      {"dir/*.txt", "dir/", "*.txt"},
      {"*.txt", "", "*.txt"},
      {"/tmp/x/", "/tmp/x/", ""},
      {"/a.txt", "/", "a.txt"},
      {"a/b/c", "a/b/", "c"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    FileSpec fs = SplitSpec(c.spec);
    EXPECT_EQ(fs.folder, c.folder) << c.spec;
    EXPECT_EQ(fs.mask, c.mask) << c.spec;
  }
}

// The folder loses just the one slash before the name, so "a//b" gives "a/", but "/a.txt" keeps
// its "/" as the root. The extension starts at the last dot of the name alone, so the dot in
// "my.dir/noext" does not count.
TEST(FilesPaths, ExtractTable) {
  struct Case {
    const char* path;
    const char* name;
    const char* dir;
    const char* ext;
  } cases[] = {
      {"/home/u/a.txt", "a.txt", "/home/u", ".txt"},
      {"a.txt", "a.txt", "", ".txt"},
      {"/a.txt", "a.txt", "/", ".txt"},
      {"dir/", "", "dir", ""},
      {"x.tar.gz", "x.tar.gz", "", ".gz"},
      {"my.dir/noext", "noext", "my.dir", ""},
      {"a//b", "b", "a/", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFileDir(c.path), c.dir) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
  }
}

TEST(FilesList, SortedMatchesWithTypesAndLinks) {
  test::TempDir t;
  t.write("b.txt", "bb");
  t.write("a.txt", "a");
  t.write("c.log", "");
  mkdir(t.file("sub.txt").c_str(), 0755);
  symlink("a.txt", t.file("link.txt").c_str());
  symlink("missing", t.file("broken.txt").c_str());
  std::vector<DirEntry> all = ListMatches(t.path() + "/", "*.txt");
  // Six entries were made and c.log does not match, which leaves five. The assert ends the test on
  // a wrong count, before the indexes below could run past the list.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].name, "a.txt");
  EXPECT_EQ(all[1].name, "b.txt");
  EXPECT_EQ(all[1].size, 2u);
  EXPECT_EQ(all[2].name, "broken.txt");
  EXPECT_FALSE(all[2].isDir);  // a broken link counts as a file
  EXPECT_EQ(all[3].name, "link.txt");
  EXPECT_TRUE(all[3].isLink);
  EXPECT_EQ(all[3].size, 1u);  // what the link points to
  EXPECT_EQ(all[4].name, "sub.txt");
  EXPECT_TRUE(all[4].isDir);
  EXPECT_TRUE(ListMatches(t.file("nope/"), "*").empty());
}

TEST(FilesList, CountMatchesWithSubfolders) {
  test::TempDir t;
  t.write("a.txt", "");
  t.write("b.dat", "");
  mkdir(t.file("d.txt").c_str(), 0755);  // a folder is never counted
  mkdir(t.file("d.txt/e").c_str(), 0755);
  t.write("d.txt/one.txt", "");
  t.write("d.txt/e/two.txt", "");
  t.write("d.txt/e/three.dat", "");
  symlink(t.path().c_str(), t.file("d.txt/loop").c_str());  // never followed
  EXPECT_EQ(CountMatches(t.path() + "/", "*.txt", false), 1u);
  // Counted are a.txt, d.txt/one.txt and d.txt/e/two.txt: the search goes down into "e" although
  // that name does not match the mask.
  EXPECT_EQ(CountMatches(t.path() + "/", "*.txt", true), 3u);
  // The two .dat files join the three above. Neither folder adds to the count, nor does the link
  // to one, though "*.*" is every name.
  EXPECT_EQ(CountMatches(t.path() + "/", "*.*", true), 5u);
}

TEST(FilesList, TwoSecondTimeRoundsDown) {
  // 2024-01-01 00:00:03 UTC: the odd second becomes the even one before it, whatever the zone.
  std::tm tm = TwoSecondLocalTime(1704067203);
  EXPECT_EQ(tm.tm_sec % 2, 0);
  std::tm plain{};
  time_t t = 1704067203;
  // The same instant unrounded, in the same zone, gives the seconds to compare with: 3 must become
  // 2.
  localtime_r(&t, &plain);
  EXPECT_EQ(tm.tm_sec, plain.tm_sec - 1);
}

}  // namespace
}  // namespace tw::files
