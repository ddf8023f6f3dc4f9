// The INI reader and writer: lookups, edits that keep every other byte, odd files, file writes.
#include "commands/ini_registry/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

namespace tw {
namespace {

using test::TempDir;

// A literal that may hold NUL bytes.
template <size_t N>
std::string Bytes(const char (&s)[N]) {
  // N counts the literal's closing NUL too, so N - 1 drops just that one and keeps the NULs
  // inside. Bytes("\x00\xD8" "x") has N = 4 and gives 3 bytes; building from a plain pointer would
  // stop at the first NUL and give an empty string.
  return std::string(s, N - 1);
}

// Puts the byte order mark FF FE first, then each character with a zero high byte: "[a]" becomes
// FF FE 5B 00 61 00 5D 00. This is right for ASCII input; other characters would need a real
// conversion.
std::string Utf16Le(std::string_view ascii) {
  std::string r = "\xFF\xFE";
  for (char c : ascii) {
    r += c;
    r += '\0';
  }
  return r;
}

// Files that are not what an INI writer would produce; each must be read as far as it is sound
// and survive every edit.
const std::vector<std::pair<const char*, std::string>> kOddFiles = {
    {"empty", ""},
    {"garbage lines", "this is not ini\n== \n[a]\nk=1\nno equals here\n\x01\x02\x03\n"},
    {"missing bracket", "[a]\nk=1\n[b\nk=2\n[c]\nk=3\n"},
    {"binary bytes", Bytes("[a]\n\0\xFF\xFE\x80junk\nk=1\n\xC3(\n")},
    {"CR-only line ends", "[a]\rk=1\r\r[b]\rj=2\r"},
    {"no final newline", "[a]\nk=1"},
    {"UTF-8 BOM", "\xEF\xBB\xBF[a]\r\nk=1\r\n"},
    {"keys before sections", "k=0\n;comment\n[a]\nk=1\n"},
    {"duplicate sections", "[a]\nk=1\n[A]\nk=2\nj=3\n"},
    {"UTF-16LE", Utf16Le("[a]\r\nk=1\r\n")},
    {"only a BOM", "\xEF\xBB\xBF"},
    {"lone CR LF mix", "\r\n\n\r[a]\n\rk=1\r\n"},
};

// An unedited document has to give back its input byte for byte, including a byte order mark,
// mixed line ends and a missing final newline.
TEST(IniDocument, ParseThenSerializeGivesTheSameBytes) {
  for (const auto& [name, bytes] : kOddFiles)
    EXPECT_EQ(IniDocument::Parse(bytes).Serialize(), bytes) << name;
}

// `expected` keeps two results apart: nullopt means the key was not found, an empty string means
// it was found with nothing after the "=".
struct LookupCase {
  const char* what;
  std::string file;
  const char* section;
  const char* key;
  std::optional<std::string> expected;
};

// Names match without regard to case or surrounding blanks. Get searches the first section of a
// name and no later duplicate. A header without its bracket ends the section before it and opens
// none. Literals such as "\x9C" "ber" are split because b and e are hex digits and would otherwise
// join the escape.
TEST(IniDocument, Lookup) {
  const LookupCase cases[] = {
      {"plain", "[a]\nk=v\n", "a", "k", "v"},
      {"case of names", "[Sec]\nKey=Val\n", "sEC", "kEY", "Val"},
      {"blanks around names and value", "  [ Sec ]  \n\t key \t=  some value \t\n", "sec", "key", "some value"},
      {"blanks in the asked names", "[a]\nk=v\n", " a ", " k ", "v"},
      {"double quotes stripped", "[a]\nk=\"  v  \"\n", "a", "k", "  v  "},
      {"single quotes stripped", "[a]\nk='v'\n", "a", "k", "v"},
      {"unmatched quotes kept", "[a]\nk=\"v'\n", "a", "k", "\"v'"},
      {"lone quote kept", "[a]\nk=\"\n", "a", "k", "\""},
      {"empty value", "[a]\nk=\n", "a", "k", ""},
      {"value holding =", "[a]\nk=x=y\n", "a", "k", "x=y"},
      {"first key wins", "[a]\nk=1\nK=2\n", "a", "k", "1"},
      {"first section wins", "[a]\nk=1\n[A]\nk=2\nj=3\n", "a", "k", "1"},
      {"later duplicate section unreachable", "[a]\nk=1\n[A]\nk=2\nj=3\n", "a", "j", std::nullopt},
      {"missing section", "[a]\nk=1\n", "b", "k", std::nullopt},
      {"missing key", "[a]\nk=1\n[b]\nj=2\n", "a", "j", std::nullopt},
      {"comment is no key", "[a]\n;k=1\nk=2\n", "a", "k", "2"},
      {"line without =", "[a]\nk\nk=2\n", "a", "k", "2"},
      {"keys before any section", "k=0\n[a]\nk=1\n", "a", "k", "1"},
      {"broken header ends the section", "[a]\nk=1\n[b\nj=2\n", "a", "j", std::nullopt},
      {"broken header is no section", "[a]\nk=1\n[b\nj=2\n", "b", "j", std::nullopt},
      {"name ends at the first ]", "[a] ; [x]\nk=1\n", "a", "k", "1"},
      {"CR-only line ends", "[a]\rk=1\rj=2\r", "a", "j", "2"},
      {"CR LF line ends", "[a]\r\nk=1\r\nj=2\r\n", "a", "j", "2"},
      {"no final newline", "[a]\nk=v", "a", "k", "v"},
      {"UTF-8 BOM", "\xEF\xBB\xBF[a]\nk=v\n", "a", "k", "v"},
      {"binary junk around", Bytes("\0\xFF[a]\n\x80\x81\n[a]k\nk=v\n"), "a", "k", "v"},
      {"Windows-1252 value", "[a]\nk=caf\xE9\n", "a", "k", "caf\xC3\xA9"},
      {"UTF-8 names fold", "[\xC3\x84PFEL]\n\xC3\x9C" "ber=1\n", "\xC3\xA4pfel", "\xC3\xBC" "BER", "1"},
      {"Cyrillic names fold", "[\xD0\x90]\nk=1\n", "\xD0\xB0", "K", "1"},
      {"UTF-16LE file", Utf16Le("[a]\r\nk=v\r\n"), "a", "k", "v"},
      {"UTF-16LE file, later key", Utf16Le("[a]\r\nk=v\r\nj=w"), "a", "j", "w"},
  };
  for (const LookupCase& c : cases)
    EXPECT_EQ(IniDocument::Parse(c.file).Get(c.section, c.key), c.expected) << c.what;
}

struct WriteCase {
  const char* what;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

// A replaced value keeps the blanks before it and loses those after it. A new key goes into the
// first matching section even when a later duplicate holds that key, because Get looks in the
// first. CR and LF in a value each become one blank, so "x\r\ny\nz" is written with two blanks
// after x and one after y. A file without a final newline still has none after an added key.
TEST(IniDocument, SetChangesOnlyWhatItMust) {
  const WriteCase cases[] = {
      {"replace keeps spacing before the value", "[a]\nk = old  \nj=2\n", "a", "k", "new", "[a]\nk = new\nj=2\n"},
      {"replace keeps the key's spelling", "[Sec]\nKey=1\n", "SEC", "key", "2", "[Sec]\nKey=2\n"},
      {"new key after the section's last entry", "[a]\nk=1\n\n[b]\nx=1\n", "a", "j", "2", "[a]\nk=1\nj=2\n\n[b]\nx=1\n"},
      {"new key before trailing comments", "[a]\nk=1\n;end\n", "a", "j", "2", "[a]\nk=1\nj=2\n;end\n"},
      {"new key in an empty section", "[a]\n[b]\n", "a", "k", "v", "[a]\nk=v\n[b]\n"},
      {"new section at the end", "[a]\nk=1\n", "b", "k", "v", "[a]\nk=1\n[b]\nk=v\n"},
      {"empty file", "", "b", "k", "v", "[b]\nk=v\n"},
      {"no final newline: new key", "[a]\nk=1", "a", "j", "2", "[a]\nk=1\nj=2"},
      {"no final newline: new section", "[a]\nk=1", "b", "k", "v", "[a]\nk=1\n[b]\nk=v"},
      {"no final newline: replace", "[a]\nk=1", "a", "k", "22", "[a]\nk=22"},
      {"CR LF style", "[a]\r\nk=1\r\n", "a", "j", "2", "[a]\r\nk=1\r\nj=2\r\n"},
      {"CR-only style", "[a]\rk=1\r", "b", "k", "v", "[a]\rk=1\r[b]\rk=v\r"},
      {"BOM kept", "\xEF\xBB\xBF[a]\nk=1\n", "a", "k", "2", "\xEF\xBB\xBF[a]\nk=2\n"},
      {"first of duplicate sections", "[a]\nk=1\n[a]\nk=2\n", "a", "k", "3", "[a]\nk=3\n[a]\nk=2\n"},
      {"key only in the later duplicate", "[a]\nk=1\n[a]\nj=2\n", "a", "j", "3", "[a]\nk=1\nj=3\n[a]\nj=2\n"},
      {"broken header stays out", "[a]\nk=1\n[b\nj=1\n", "a", "j", "2", "[a]\nk=1\nj=2\n[b\nj=1\n"},
      {"garbage kept", "junk\x01\n[a]\n\xFF\xFE\nk=1\n", "a", "k", "2", "junk\x01\n[a]\n\xFF\xFE\nk=2\n"},
      {"value with a line break", "[a]\n", "a", "k", "x\r\ny\nz", "[a]\nk=x  y z\n"},
      {"section name with a line break", "", "a\nb", "k", "v", "[a b]\nk=v\n"},
      {"empty value", "[a]\nk=1\n", "a", "k", "", "[a]\nk=\n"},
      {"value with commas and quotes", "[a]\n", "a", "k", "1,\"2\",3", "[a]\nk=1,\"2\",3\n"},
      {"UTF-16LE file", Utf16Le("[a]\r\nk=1\r\n"), "a", "k", "2", Utf16Le("[a]\r\nk=2\r\n")},
  };
  for (const WriteCase& c : cases) {
    IniDocument doc = IniDocument::Parse(c.before);
    doc.Set(c.section, c.key, c.value);
    EXPECT_EQ(doc.Serialize(), c.after) << c.what;
  }
}

// The lines of `before` appear in `after` in order, except at most `replaced` of them: the
// longest common subsequence of the two line lists misses at most that many.
bool KeepsLines(std::string_view before, std::string_view after, size_t replaced) {
  std::vector<RawLine> a = SplitRawLines(before), b = SplitRawLines(after);
  // Two rows stand in for the whole table. Index 0 means no lines of `after`; it is never written
  // and stays 0, so the j - 1 reads are valid from j = 1.
  std::vector<size_t> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
  for (size_t i = 1; i <= a.size(); ++i) {
    // cur[j] is the length of the longest common subsequence of the first i lines of a and the
    // first j lines of b. Equal lines extend the diagonal value; otherwise the better result of
    // leaving out one line carries over.
    for (size_t j = 1; j <= b.size(); ++j)
      cur[j] = a[i - 1].content == b[j - 1].content ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
    // The finished row becomes prev. The old values now in cur do no harm, since each is
    // overwritten before it is read.
    std::swap(prev, cur);
  }
  // The last finished row is in prev after the swap. Adding `replaced` here, instead of
  // subtracting it from a.size(), avoids an unsigned wrap for an empty file. With three lines and
  // one replaced, 2 + 1 >= 3 holds; with two lost, 1 + 1 >= 3 fails.
  return prev[b.size()] + replaced >= a.size();
}

TEST(IniDocument, OddFilesKeepEverythingAndReadBackWhatWasWritten) {
  // The same target exercises different paths in different files: a/k is mostly a replacement, b/k
  // needs a new section where "[b" is broken but just a new key in the CR-only file, and fresh/x
  // is in none of them.
  const std::pair<const char*, const char*> targets[] = {
      {"a", "k"}, {"a", "new"}, {"b", "k"}, {"c", "k"}, {"fresh", "x"}};
  for (const auto& [name, bytes] : kOddFiles) {
    for (const auto& [section, key] : targets) {
      IniDocument doc = IniDocument::Parse(bytes);
      doc.Set(section, key, "written value");
      std::string out = doc.Serialize();
      // The value is read from a new parse of the output, so it must have reached the bytes and
      // not just the document in memory.
      EXPECT_EQ(IniDocument::Parse(out).Get(section, key), "written value") << name << " " << section << "/" << key;
      // Lines are compared as decoded text, so the UTF-16 file can be split into lines like the
      // others.
      std::string text = DecodeEditableText(bytes).text, outText = DecodeEditableText(out).text;
      EXPECT_TRUE(KeepsLines(text, outText, 1)) << name << " " << section << "/" << key;
      // "written value" is longer than the one-character values it can replace, so a shorter text
      // means that something else was lost.
      EXPECT_GE(outText.size(), text.size()) << name;
    }
  }
}

TEST(IniFile, ReadAndWriteFiles) {
  TempDir dir;
  dir.write("s.ini", "; settings\r\n[Main]\r\nName=old\r\n");
  std::string value;
  ASSERT_EQ(ReadIniValue(dir.file("s.ini"), "main", "name", value), 0);
  EXPECT_EQ(value, "old");
  ASSERT_EQ(WriteIniValue(dir.file("s.ini"), "Main", "Name", "new"), 0);
  ASSERT_EQ(WriteIniValue(dir.file("s.ini"), "Other", "Count", "3"), 0);
  EXPECT_EQ(dir.read("s.ini"), "; settings\r\n[Main]\r\nName=new\r\n[Other]\r\nCount=3\r\n");
  // A missing key is no error: the call returns 0 and clears `value`, which still held "old". The
  // return code alone does not tell a missing key from an empty one.
  ASSERT_EQ(ReadIniValue(dir.file("s.ini"), "Main", "Missing", value), 0);
  EXPECT_EQ(value, "");
}

TEST(IniFile, MissingFileIsNeverCreated) {
  TempDir dir;
  // Starts non-empty so that the check below proves the failed read cleared it.
  std::string value = "x";
  EXPECT_EQ(ReadIniValue(dir.file("none.ini"), "a", "k", value), ENOENT);
  EXPECT_EQ(value, "");
  EXPECT_EQ(WriteIniValue(dir.file("none.ini"), "a", "k", "v"), ENOENT);
  EXPECT_NE(access(dir.file("none.ini").c_str(), F_OK), 0);
}

TEST(IniFile, WriteKeepsModeAndFollowsLinks) {
  TempDir dir;
  dir.write("real.ini", "[a]\nk=1\n");
  chmod(dir.file("real.ini").c_str(), 0640);
  ASSERT_EQ(symlink("real.ini", dir.file("link.ini").c_str()), 0);
  ASSERT_EQ(WriteIniValue(dir.file("link.ini"), "a", "k", "2"), 0);
  struct stat st {};
  // lstat looks at the link itself. With stat the check would see the target, and a link replaced
  // by a regular file would go unnoticed.
  ASSERT_EQ(lstat(dir.file("link.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(dir.file("real.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.read("real.ini"), "[a]\nk=2\n");
}

TEST(IniFile, DamagedUtf16FileIsNotRewritten) {
  TempDir dir;
  // The sound part is 22 bytes. The tail adds 00 D8, the unit D800 with no partner, and a single
  // byte that is half a unit, for 25 bytes in all. Reading still finds k, but writing has to
  // refuse, because the tail could not be put back from decoded text.
  std::string damaged = Utf16Le("[a]\r\nk=1\r\n") + Bytes("\x00\xD8" "x");  // lone surrogate, odd length
  dir.write("u.ini", damaged);
  EXPECT_EQ(WriteIniValue(dir.file("u.ini"), "a", "k", "2"), EILSEQ);
  EXPECT_EQ(dir.read("u.ini"), damaged);
  std::string value;
  ASSERT_EQ(ReadIniValue(dir.file("u.ini"), "a", "k", value), 0);
  EXPECT_EQ(value, "1");
}

TEST(IniFile, UnwritableFolderFallsBackToInPlace) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("ro").c_str(), 0700), 0);
  dir.write("ro/s.ini", "[a]\nk=1\n");
  // With 0500 no entry can be created or renamed in the folder, while the file itself stays
  // writable, so the write has to go into the existing file.
  chmod(dir.file("ro").c_str(), 0500);
  int err = WriteIniValue(dir.file("ro/s.ini"), "a", "k", "2");
  // Restored before the checks, so the folder's contents can be removed again whatever the result.
  chmod(dir.file("ro").c_str(), 0700);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(dir.read("ro/s.ini"), "[a]\nk=2\n");
}

TEST(IniFile, WriteToAFolderFails) {
  TempDir dir;
  std::string value;
  EXPECT_EQ(ReadIniValue(dir.path(), "a", "k", value), EISDIR);
  EXPECT_EQ(WriteIniValue(dir.path(), "a", "k", "v"), EISDIR);
}

// The rows cover different distances between the cases: U+0391 moves by 0x20, U+0386 by 0x26 and
// U+0401 by 0x50, while U+0178 goes down to U+00FF. The sign U+00D7 lies among the capitals but
// has no small form. C0 FF C3 is not valid UTF-8, so it is read as Windows-1252 and comes back as
// UTF-8.
TEST(NameCase, Folding) {
  const std::pair<const char*, const char*> cases[] = {
      {"ABC xyz", "abc xyz"},
      {"\xC3\x80\xC3\x9E\xC3\x97", "\xC3\xA0\xC3\xBE\xC3\x97"},   // À Þ × -> à þ ×
      {"\xC4\x80\xC5\xB8\xC5\xBD", "\xC4\x81\xC3\xBF\xC5\xBE"},   // Ā Ÿ Ž -> ā ÿ ž
      {"\xCE\x91\xCE\x86", "\xCE\xB1\xCE\xAC"},                   // Α Ά -> α ά
      {"\xD0\x81\xD0\xAF", "\xD1\x91\xD1\x8F"},                   // Ё Я -> ё я
      {"\xC3\x9F", "\xC3\x9F"},                                   // ß stays
      {"\xC0\xFF\xC3", "\xC3\xA0\xC3\xBF\xC3\xA3"},                 // not UTF-8: Windows-1252
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(FoldNameCase(in), out) << in;
}

}  // namespace
}  // namespace tw
