// The file-backed registry: the .reg text, its odd forms, edits that keep every other byte, the
// hive files and their folder.
#include "commands/ini_registry/registry_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "interp/text.h"
#include "support/engine_fixture.h"

namespace tw::reg {
namespace {

using test::TempDir;

template <size_t N>
std::string Bytes(const char (&s)[N]) {
  // The length comes from the array type, less the closing NUL, so "\0\xFF\n" gives three bytes. A
  // const char* would end at the first NUL and lose the junk these cases depend on.
  return std::string(s, N - 1);
}

// value() throws when the path does not parse, so a mistyped path fails the test instead of
// passing as some other key. K("") is the root key itself.
KeyPath K(std::string_view text) { return ParseKeyPath(text).value(); }

// A value as a short text: "sz:text", "expand:text", "dword:n", "qword:n", "multi:a|b",
// "bin:0a0b", "hex(N):..", or "-" when absent.
std::string Describe(const std::optional<Value>& v) {
  // The "-" covers a missing key, a missing value and a value line that did not parse; GetValue
  // reports all three as nullopt.
  if (!v) return "-";
  std::string hex;
  // The unsigned type matters: with a signed char, a byte such as 0xAB would be negative and c >>
  // 4 would index before the digits. As it is, 0xAB gives "a" and then "b".
  for (unsigned char c : v->data) {
    static const char d[] = "0123456789abcdef";
    hex += d[c >> 4];
    hex += d[c & 15];
  }
  switch (v->type) {
    case kString:
      return "sz:" + v->Text().value();
    case kExpandString:
      return "expand:" + v->Text().value();
    case kDword:
      // Data that cannot be read as a number is shown as raw hex, so a failing case prints the
      // bytes instead of dereferencing an empty optional.
      return v->DwordValue() ? "dword:" + std::to_string(*v->DwordValue()) : "hex(4):" + hex;
    case kQword:
      return v->QwordValue() ? "qword:" + std::to_string(*v->QwordValue()) : "hex(b):" + hex;
    case kMultiString: {
      std::string r = "multi:";
      std::vector<std::string> s = v->Strings().value();
      // The separator goes before every element but the first, so {"a", "bc"} becomes "multi:a|bc"
      // and an empty list is just "multi:".
      for (size_t i = 0; i < s.size(); ++i) r += (i ? "|" : "") + s[i];
      return r;
    }
    case kBinary:
      return "bin:" + hex;
    default:
      return "hex(" + std::to_string(v->type) + "):" + hex;
  }
}

// Also the exact start of a hive that began empty, blank line included, so the edit and store
// tests below use it in their expected output.
const char kHead[] = "Windows Registry Editor Version 5.00\n\n";

// Hive files that are not what the store writes; each is read as far as it is sound and
// survives every edit.
const std::vector<std::pair<const char*, std::string>> kOddHives = {
    {"empty", ""},
    {"only the version line", "Windows Registry Editor Version 5.00"},
    {"garbage lines", std::string(kHead) + "garbage\n[HKEY_CURRENT_USER\\A]\nnot a value\n\"v\"=\"1\"\n=junk\n"},
    {"missing bracket", std::string(kHead) + "[HKEY_CURRENT_USER\\A\n\"v\"=\"lost\"\n[HKEY_CURRENT_USER\\B]\n\"v\"=\"1\"\n"},
    {"binary bytes", Bytes("[HKEY_CURRENT_USER\\A]\n\0\xFF\xFE\x80\n\"v\"=\"\xE9\"\n\"w\"=hex:zz\n")},
    {"CR-only line ends", "[HKEY_CURRENT_USER\\A]\r\"v\"=\"1\"\r\r[HKEY_CURRENT_USER\\A\\B]\r"},
    {"no final newline", "[HKEY_CURRENT_USER\\A]\n\"v\"=dword:00000001"},
    {"UTF-8 BOM", "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"v\"=\"1\"\r\n"},
    {"other roots and deletions", "[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"x\"\n[-HKEY_CURRENT_USER\\A]\n\"v\"=-\n"},
    {"broken continuation", "[HKEY_CURRENT_USER\\A]\n\"v\"=hex:01,02,\\\n[HKEY_CURRENT_USER\\B]\n\"w\"=hex:01,\\\n"},
    {"empty path element", "[HKEY_CURRENT_USER\\A\\\\B]\n\"v\"=\"1\"\n"},
    {"values before any key", "\"v\"=\"1\"\n@=\"2\"\n"},
};

// Parsing must keep what it does not understand, such as broken headers, blocks of other roots and
// values before any key, because Serialize has to give it all back unchanged.
TEST(RegistryHive, ParseThenSerializeGivesTheSameBytes) {
  for (const auto& [name, bytes] : kOddHives)
    EXPECT_EQ(Hive::Parse(Root::CurrentUser, bytes).Serialize(), bytes) << name;
}

// `key` is relative to HKEY_CURRENT_USER, and an empty `key` means that root itself. An empty
// `name` means the default value, written as @ in the file. `expected` is in the form Describe
// gives.
struct LookupCase {
  const char* what;
  std::string file;
  const char* key;
  const char* name;
  const char* expected;
};

// Duplicate blocks of a key are searched in file order, so the first v wins but a w found just in
// the later block is still reachable. A broken header closes the block before it, which keeps the
// values after it out of that key. A header also ends a continued value, so the trailing backslash
// before [HKEY_CURRENT_USER\B] does not hide B.
TEST(RegistryHive, Lookup) {
  const std::string h = kHead;
  // Text in hex form is UTF-16, low byte first, with a closing zero unit: 25,00,41,00,25,00,00,00
  // is %A%. A multi-string closes each element with a zero unit and the list with one more. The
  // qword bytes also run from the low end: the 01 is the fifth byte, so the value is 2^32 =
  // 4294967296. In a quoted string, backslash and n stay two characters, so that form has no
  // escape for a line break.
  const LookupCase cases[] = {
      {"string", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=\"text\"\n", "A", "v", "sz:text"},
      {"escapes", h + "[HKEY_CURRENT_USER\\A]\n\"a\\\"b\"=\"c:\\\\x \\\"q\\\" \\n\"\n", "A", "a\"b", "sz:c:\\x \"q\" \\n"},
      {"default value", h + "[HKEY_CURRENT_USER\\A]\n@=\"d\"\n", "A", "", "sz:d"},
      {"dword", h + "[HKEY_CURRENT_USER\\A]\n\"n\"=dword:0000007b\n", "A", "n", "dword:123"},
      {"short dword", h + "[HKEY_CURRENT_USER\\A]\n\"n\"=dword:FF\n", "A", "n", "dword:255"},
      {"binary", h + "[HKEY_CURRENT_USER\\A]\n\"b\"=hex:01,ff,0a\n", "A", "b", "bin:01ff0a"},
      {"empty binary", h + "[HKEY_CURRENT_USER\\A]\n\"b\"=hex:\n", "A", "b", "bin:"},
      {"continued hex", h + "[HKEY_CURRENT_USER\\A]\n\"b\"=hex:01,02,\\\n  03,04\n", "A", "b", "bin:01020304"},
      {"continued hex, CR LF", h + "[HKEY_CURRENT_USER\\A]\r\n\"b\"=hex:01,\\\r\n  02\r\n", "A", "b", "bin:0102"},
      {"expandable string", h + "[HKEY_CURRENT_USER\\A]\n\"e\"=hex(2):25,00,41,00,25,00,00,00\n", "A", "e", "expand:%A%"},
      {"string as hex(1)", h + "[HKEY_CURRENT_USER\\A]\n\"s\"=hex(1):61,00,0a,00,62,00,00,00\n", "A", "s", "sz:a\nb"},
      {"multi-string", h + "[HKEY_CURRENT_USER\\A]\n\"m\"=hex(7):61,00,00,00,62,00,63,00,00,00,00,00\n", "A", "m", "multi:a|bc"},
      {"qword", h + "[HKEY_CURRENT_USER\\A]\n\"q\"=hex(b):00,00,00,00,01,00,00,00\n", "A", "q", "qword:4294967296"},
      {"other type", h + "[HKEY_CURRENT_USER\\A]\n\"x\"=hex(5):00,00,00,01\n", "A", "x", "hex(5):00000001"},
      {"names ignore case", h + "[HKEY_CURRENT_USER\\Soft\\App]\n\"Name\"=\"1\"\n", "soft\\APP", "NAME", "sz:1"},
      {"root in any case in the header", h + "[hkey_current_user\\A]\n\"v\"=\"1\"\n", "A", "v", "sz:1"},
      {"root key's own values", h + "[HKEY_CURRENT_USER]\n\"v\"=\"1\"\n", "", "v", "sz:1"},
      {"blanks around =", h + "[HKEY_CURRENT_USER\\A]\n  \"v\" = \"1\"  \n", "A", "v", "sz:1"},
      {"first value wins", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=\"1\"\n\"V\"=\"2\"\n", "A", "v", "sz:1"},
      {"first block wins", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=\"1\"\n[HKEY_CURRENT_USER\\a]\n\"v\"=\"2\"\n\"w\"=\"3\"\n", "A", "v", "sz:1"},
      {"later block adds values", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=\"1\"\n[HKEY_CURRENT_USER\\a]\n\"w\"=\"3\"\n", "A", "w", "sz:3"},
      {"missing value", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=\"1\"\n", "A", "w", "-"},
      {"missing key", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=\"1\"\n", "B", "v", "-"},
      {"values of a subkey are not the key's", h + "[HKEY_CURRENT_USER\\A\\B]\n\"v\"=\"1\"\n", "A", "v", "-"},
      {"other root", h + "[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"1\"\n", "A", "v", "-"},
      {"root name as a prefix only", h + "[HKEY_CURRENT_USERX\\A]\n\"v\"=\"1\"\n", "A", "v", "-"},
      {"missing bracket", h + "[HKEY_CURRENT_USER\\A\n\"v\"=\"1\"\n", "A", "v", "-"},
      {"text after the bracket", h + "[HKEY_CURRENT_USER\\A] x\n\"v\"=\"1\"\n", "A", "v", "-"},
      {"values after a broken header stay out", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=\"1\"\n[HKEY_CURRENT_USER\\A\n\"w\"=\"2\"\n", "A", "w", "-"},
      {"deletion header", h + "[-HKEY_CURRENT_USER\\A]\n\"v\"=\"1\"\n", "A", "v", "-"},
      {"deletion value", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=-\n", "A", "v", "-"},
      {"bad hex", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=hex:1g\n", "A", "v", "-"},
      {"nine-digit dword", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=dword:000000001\n", "A", "v", "-"},
      {"unterminated string", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=\"abc\n", "A", "v", "-"},
      {"text after a string", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=\"a\" b\n", "A", "v", "-"},
      {"continuation not followed", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=hex:01,\\\n\n", "A", "v", "-"},
      {"continuation does not swallow a header", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=hex:01,\\\n[HKEY_CURRENT_USER\\B]\n\"w\"=\"1\"\n", "B", "w", "sz:1"},
      {"CR-only", "[HKEY_CURRENT_USER\\A]\r\"v\"=\"1\"\r", "A", "v", "sz:1"},
      {"no final newline", "[HKEY_CURRENT_USER\\A]\n\"v\"=\"1\"", "A", "v", "sz:1"},
      {"UTF-8 BOM", "\xEF\xBB\xBF[HKEY_CURRENT_USER\\A]\n\"v\"=\"1\"\n", "A", "v", "sz:1"},
      {"Windows-1252 bytes", "[HKEY_CURRENT_USER\\A]\n\"v\"=\"caf\xE9\"\n", "A", "v", "sz:caf\xC3\xA9"},
      {"binary junk lines around", Bytes("\0\xFF\n[HKEY_CURRENT_USER\\A]\n\x80\x81\n\"v\"=\"1\"\n"), "A", "v", "sz:1"},
  };
  // The whole file is parsed as HKEY_CURRENT_USER, so blocks headed by another root, or by a
  // longer name such as HKEY_CURRENT_USERX, take no part in the lookup.
  for (const LookupCase& c : cases)
    EXPECT_EQ(Describe(Hive::Parse(Root::CurrentUser, c.file).GetValue(K(c.key), c.name)), c.expected) << c.what;
}

TEST(RegistryHive, UnsoundValueLinesAreKept) {
  // A value line that does not parse takes part in no lookup but keeps its lines (continuation
  // included) on rewrite.
  std::string file = "[HKEY_CURRENT_USER\\A]\n\"v\"=hex:01,\\\n  0z\n\"w\"=\"1\"\n";
  Hive h = Hive::Parse(Root::CurrentUser, file);
  EXPECT_EQ(Describe(h.GetValue(K("A"), "v")), "-");
  // The edit goes to a different value, so the test shows that rewriting one line leaves the two
  // lines of the unreadable value beside it alone.
  h.SetValue(K("A"), Value::String("w", "2"));
  EXPECT_EQ(h.Serialize(), "[HKEY_CURRENT_USER\\A]\n\"v\"=hex:01,\\\n  0z\n\"w\"=\"2\"\n");
}

// Writes every kind of value into one key, then parses the text and compares type and raw data.
// The values include those that strain the text form: quotes and backslashes, a line break, an
// unnamed value, empty data, and 300 bytes that cannot fit on one line.
TEST(RegistryHive, EveryTypeSurvivesAWriteAndARead) {
  const Value values[] = {
      Value::String("s", "plain \"quoted\" back\\slash \xC3\xA9 \xF0\x9F\x98\x80"),
      Value::String("lines", "one\r\ntwo"),
      Value::String("", "default"),
      Value::ExpandString("e", "%HOME%/x"),
      Value::Dword("d", 0xFFFFFFFFu),
      Value::Qword("q", 0x0123456789ABCDEFull),
      Value::Binary("b", std::string(300, '\xAB')),
      Value::Binary("empty", ""),
      Value::MultiString("m", {"a", "", "b"}),
      Value::MultiString("none", {}),
  };
  Hive h(Root::CurrentUser);
  // The key does not exist yet, so the first call also has to create Soft and Soft\App. SetValue
  // returns true when it changed the hive.
  for (const Value& v : values) ASSERT_TRUE(h.SetValue(K("Soft\\App"), v)) << v.name;
  std::string text = h.Serialize();
  Hive back = Hive::Parse(Root::CurrentUser, text);
  // The store's own output must also be stable: parsing and writing it again may not reformat
  // anything.
  EXPECT_EQ(back.Serialize(), text);
  for (const Value& v : values) {
    std::optional<Value> r = back.GetValue(K("Soft\\App"), v.name);
    ASSERT_TRUE(r) << v.name;
    // The type is checked apart from the data, since an expandable string and a plain string can
    // hold the same bytes.
    EXPECT_EQ(r->type, v.type) << v.name;
    EXPECT_EQ(r->data, v.data) << v.name;
  }
  // A multi-string with an empty element ends at it, as the registry's own list does.
  EXPECT_EQ(Describe(back.GetValue(K("Soft\\App"), "m")), "multi:a");
  // A dword is written as one number, high digits first, while a qword is a list of bytes, low
  // byte first: 0x0123456789ABCDEF begins with ef,cd. The newline added in the search makes sure
  // that nothing follows the value on its line.
  for (const std::string& line : std::vector<std::string>{
           "\"d\"=dword:ffffffff", "\"q\"=hex(b):ef,cd,ab,89,67,45,23,01", "@=\"default\"",
           "\"s\"=\"plain \\\"quoted\\\" back\\\\slash \xC3\xA9 \xF0\x9F\x98\x80\"", "\"empty\"=hex:"})
    EXPECT_NE(text.find(line + "\n"), std::string::npos) << line;
  // The 300-byte value needs 899 characters of hex digits and commas, so this holds only if long
  // values are split over continued lines.
  for (const std::string& line : SplitLines(text)) EXPECT_LE(line.size(), 80u) << line;
}

// `edit` returns whether it changed the hive. Store::Update takes the same kind of function, and a
// false result means that no file is written.
struct EditCase {
  const char* what;
  std::string before;
  std::function<bool(Hive&)> edit;
  std::string after;
};

// SetValue adds a header for each missing key on the path, so Soft\App also brings Soft. A key
// that exists only through its subkeys counts as existing for CreateKey, but gets its own header
// once it is given a value. New values go after the last value of the first matching block. New
// lines take the file's own line ends, so in a CR-only file the blank line before a new header is
// a lone CR.
TEST(RegistryHive, EditsChangeOnlyWhatTheyMust) {
  const std::string h = kHead;
  // Deletion has to cover duplicates: removing v from the first block alone would bring the V in
  // the second back into view. DeleteKey compares whole path elements without regard to case, so
  // deleting A also removes A\B and a\c but leaves AB. Broken headers and their values belong to
  // no key and stay.
  const EditCase cases[] = {
      {"first write to an empty hive", "",
       [](Hive& x) { return x.SetValue(K("Soft\\App"), Value::String("v", "1")); },
       h + "[HKEY_CURRENT_USER\\Soft]\n\n[HKEY_CURRENT_USER\\Soft\\App]\n\"v\"=\"1\"\n"},
      {"replace in place, keeping the line end and the name's spelling", "[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"0\"\r\n\"V\"=\"old\"\r\n\"y\"=\"2\"\r\n",
       [](Hive& x) { return x.SetValue(K("a"), Value::Dword("v", 5)); },
       "[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"0\"\r\n\"V\"=dword:00000005\r\n\"y\"=\"2\"\r\n"},
      {"replace a continued value", "[HKEY_CURRENT_USER\\A]\n\"b\"=hex:01,\\\n  02\n\"c\"=\"1\"\n",
       [](Hive& x) { return x.SetValue(K("A"), Value::String("b", "t")); },
       "[HKEY_CURRENT_USER\\A]\n\"b\"=\"t\"\n\"c\"=\"1\"\n"},
      {"new value after the last value, before blank lines", "[HKEY_CURRENT_USER\\A]\n\"x\"=\"0\"\n\n[HKEY_CURRENT_USER\\B]\n",
       [](Hive& x) { return x.SetValue(K("A"), Value::String("y", "1")); },
       "[HKEY_CURRENT_USER\\A]\n\"x\"=\"0\"\n\"y\"=\"1\"\n\n[HKEY_CURRENT_USER\\B]\n"},
      {"new value into the first of duplicate blocks", "[HKEY_CURRENT_USER\\A]\n\"x\"=\"0\"\n[HKEY_CURRENT_USER\\A]\n\"z\"=\"0\"\n",
       [](Hive& x) { return x.SetValue(K("A"), Value::String("y", "1")); },
       "[HKEY_CURRENT_USER\\A]\n\"x\"=\"0\"\n\"y\"=\"1\"\n[HKEY_CURRENT_USER\\A]\n\"z\"=\"0\"\n"},
      {"new key after a file without final newline", "[HKEY_CURRENT_USER\\A]\n\"x\"=\"0\"",
       [](Hive& x) { return x.SetValue(K("B"), Value::String("y", "1")); },
       "[HKEY_CURRENT_USER\\A]\n\"x\"=\"0\"\n\n[HKEY_CURRENT_USER\\B]\n\"y\"=\"1\"\n"},
      {"new value after a header without newline", "[HKEY_CURRENT_USER\\A]",
       [](Hive& x) { return x.SetValue(K("A"), Value::String("y", "1")); },
       "[HKEY_CURRENT_USER\\A]\n\"y\"=\"1\"\n"},
      {"CR-only style kept", "[HKEY_CURRENT_USER\\A]\r\"x\"=\"0\"\r",
       [](Hive& x) { return x.SetValue(K("A\\B"), Value::String("y", "1")); },
       "[HKEY_CURRENT_USER\\A]\r\"x\"=\"0\"\r\r[HKEY_CURRENT_USER\\A\\B]\r\"y\"=\"1\"\r"},
      {"implicit key gets its own header", "[HKEY_CURRENT_USER\\A\\B]\n",
       [](Hive& x) { return x.SetValue(K("A"), Value::String("y", "1")); },
       "[HKEY_CURRENT_USER\\A\\B]\n\n[HKEY_CURRENT_USER\\A]\n\"y\"=\"1\"\n"},
      {"root's own value", "",
       [](Hive& x) { return x.SetValue(K(""), Value::String("y", "1")); },
       h + "[HKEY_CURRENT_USER]\n\"y\"=\"1\"\n"},
      {"garbage and foreign blocks kept", "junk\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"x\"\n[HKEY_CURRENT_USER\\A\n\"v\"=\"y\"\n",
       [](Hive& x) { return x.SetValue(K("A"), Value::String("v", "1")); },
       "junk\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"x\"\n[HKEY_CURRENT_USER\\A\n\"v\"=\"y\"\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"1\"\n"},
      {"value name with a line break is refused", "[HKEY_CURRENT_USER\\A]\n",
       [](Hive& x) { return x.SetValue(K("A"), Value::String("a\nb", "1")); }, "[HKEY_CURRENT_USER\\A]\n"},
      {"create existing key changes nothing", "[HKEY_CURRENT_USER\\A\\B]\n",
       [](Hive& x) { return x.CreateKey(K("a")); }, "[HKEY_CURRENT_USER\\A\\B]\n"},
      {"create below an implicit key adds only the missing ones", "[HKEY_CURRENT_USER\\A\\B]\n",
       [](Hive& x) { return x.CreateKey(K("A\\C\\D")); },
       "[HKEY_CURRENT_USER\\A\\B]\n\n[HKEY_CURRENT_USER\\A\\C]\n\n[HKEY_CURRENT_USER\\A\\C\\D]\n"},
      {"delete a value everywhere it is", "[HKEY_CURRENT_USER\\A]\n\"v\"=\"1\"\n\"w\"=\"2\"\n[HKEY_CURRENT_USER\\A]\n\"V\"=\"3\"\n",
       [](Hive& x) { return x.DeleteValue(K("A"), "v"); },
       "[HKEY_CURRENT_USER\\A]\n\"w\"=\"2\"\n[HKEY_CURRENT_USER\\A]\n"},
      {"delete a missing value", "[HKEY_CURRENT_USER\\A]\n\"v\"=\"1\"\n",
       [](Hive& x) { return x.DeleteValue(K("A"), "w"); }, "[HKEY_CURRENT_USER\\A]\n\"v\"=\"1\"\n"},
      {"delete a key with its subkeys, nothing else", "[HKEY_CURRENT_USER\\A]\n\n[HKEY_CURRENT_USER\\A\\B]\n\"v\"=\"1\"\n\n[HKEY_CURRENT_USER\\AB]\n\n[HKEY_CURRENT_USER\\a\\c]\n",
       [](Hive& x) { return x.DeleteKey(K("A")); }, "[HKEY_CURRENT_USER\\AB]\n\n"},
      {"delete keeps broken and foreign blocks", "[HKEY_CURRENT_USER\\A]\n[HKEY_CURRENT_USER\\A\n\"v\"=\"1\"\n",
       [](Hive& x) { return x.DeleteKey(K("A")); }, "[HKEY_CURRENT_USER\\A\n\"v\"=\"1\"\n"},
      {"the root is never deleted", "[HKEY_CURRENT_USER\\A]\n",
       [](Hive& x) { return x.DeleteKey(K("")); }, "[HKEY_CURRENT_USER\\A]\n"},
  };
  for (const EditCase& c : cases) {
    Hive hive = Hive::Parse(Root::CurrentUser, c.before);
    bool changed = c.edit(hive);
    EXPECT_EQ(hive.Serialize(), c.after) << c.what;
    // The result must agree with the bytes. A refused name, a missing value or an existing key
    // gives false; a false alarm would cause needless writes, and a missed change would be lost.
    EXPECT_EQ(changed, c.before != c.after) << c.what;
  }
}

TEST(RegistryHive, OddFilesKeepEverythingAndReadBackWhatWasWritten) {
  for (const auto& [name, bytes] : kOddHives) {
    // The keys cover one or more existing blocks, a subkey, a path with no part in these files and
    // the root itself. Where A has just a broken header, or is listed under another root, a new
    // block has to be added.
    for (const char* key : {"A", "B", "A\\B", "New\\Key", ""}) {
      // Parsed anew for each key, so that no edit builds on an earlier one.
      Hive hive = Hive::Parse(Root::CurrentUser, bytes);
      ASSERT_TRUE(hive.SetValue(K(key), Value::String("v", "a written value longer than any"))) << name << " " << key;
      std::string out = hive.Serialize();
      EXPECT_EQ(Describe(Hive::Parse(Root::CurrentUser, out).GetValue(K(key), "v")), "sz:a written value longer than any") << name << " " << key;
      // The new value has 31 characters, more than those it may replace, so a smaller file means
      // that other content was dropped.
      EXPECT_GE(out.size(), bytes.size()) << name << " " << key;
      std::string text = DecodeEditableText(bytes).text;
      // Everything but the replaced value line is still there, in order.
      size_t at = 0, missing = 0;
      std::string outText = DecodeEditableText(out).text;
      // Each line is looked for after the end of the last one found, which checks the order as
      // well as the presence. A missing line leaves `at` where it is, so the lines after it can
      // still be found.
      for (const RawLine& l : SplitRawLines(text)) {
        size_t found = outText.find(std::string(l.content), at);
        if (found == std::string::npos) ++missing;
        else at = found + l.content.size();
      }
      // One missing line is allowed because an existing v is replaced; where v is new, nothing
      // needs to be missing.
      EXPECT_LE(missing, 1u) << name << " " << key;
    }
  }
}

// The file mixes spellings, duplicate blocks and implicit parents. Each name has to be listed
// once, in the spelling that comes first in the file: b from the first block, not the B of the
// last, and A from Top\A\A1, not the later a.
TEST(RegistryHive, Enumeration) {
  std::string file = std::string(kHead) +
                     "[HKEY_CURRENT_USER\\Top\\b]\n\"z\"=\"1\"\n@=\"d\"\n\"a\"=\"2\"\n\"Z\"=\"3\"\n"
                     "[HKEY_CURRENT_USER\\Top\\A\\A1]\n"
                     "[HKEY_CURRENT_USER\\top\\a]\n"
                     "[HKEY_CURRENT_USER\\Top\\C\n"          // broken: no key C
                     "[HKEY_LOCAL_MACHINE\\Top\\D]\n"        // another root
                     "[HKEY_CURRENT_USER\\Top\\B]\n\"y\"=\"4\"\n\"v\"=-\n";
  Hive h = Hive::Parse(Root::CurrentUser, file);
  // Paths are relative to the key asked for and sorted: b comes first in the file but last here. A
  // has no header before A\A1 and is listed all the same.
  EXPECT_EQ(h.AllSubkeys(K("TOP")), (std::vector<std::string>{"A", "A\\A1", "b"}));
  // Direct children only, so A\A1 is left out.
  EXPECT_EQ(h.SubkeyNames(K("Top")), (std::vector<std::string>{"A", "b"}));
  EXPECT_EQ(h.SubkeyNames(K("")), (std::vector<std::string>{"Top"}));
  EXPECT_EQ(h.AllSubkeys(K("Top\\A\\A1")), std::vector<std::string>{});
  // Value names keep the file order and run on through later blocks of the same key. Z repeats z
  // and is skipped, the empty name stands for @, and v is not listed because "-" marks a deletion.
  EXPECT_EQ(h.ValueNames(K("top\\B")), (std::vector<std::string>{"z", "", "a", "y"}));
  EXPECT_TRUE(h.KeyExists(K("Top")));          // only through its subkeys
  EXPECT_TRUE(h.KeyExists(K("")));
  EXPECT_FALSE(h.KeyExists(K("Top\\C")));
  EXPECT_FALSE(h.KeyExists(K("Top\\D")));
}

// One leading and one trailing backslash are dropped before the path is split, so a lone backslash
// is the root key. An element that is still empty makes the whole path invalid: two leading
// backslashes leave one empty element before A. A line break is refused, since a header takes up
// one line.
TEST(RegistryKeyPath, Parsing) {
  const std::pair<const char*, std::optional<KeyPath>> cases[] = {
      {"", KeyPath{}},
      {"\\", KeyPath{}},
      {"A", KeyPath{"A"}},
      {"Software\\App", KeyPath{"Software", "App"}},
      {"\\Software\\App\\", KeyPath{"Software", "App"}},
      {"A\\\\B", std::nullopt},
      {"\\\\A", std::nullopt},
      {"A\nB", std::nullopt},
      {"with space\\x]y", KeyPath{"with space", "x]y"}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseKeyPath(text), expected) << text;
}

// Names passed in are matched exactly, unlike the headers in a hive file, where the Lookup test
// accepts the root in lower case. Short forms and trailing blanks give nullopt.
TEST(RegistryRoots, NamesAreExactUpperCase) {
  EXPECT_EQ(RootFromName("HKEY_CURRENT_USER"), Root::CurrentUser);
  EXPECT_EQ(RootFromName("HKEY_DYN_DATA"), Root::DynData);
  EXPECT_EQ(RootFromName("hkey_current_user"), std::nullopt);
  EXPECT_EQ(RootFromName("HKCU"), std::nullopt);
  EXPECT_EQ(RootFromName("HKEY_CURRENT_USER "), std::nullopt);
  for (Root r : {Root::ClassesRoot, Root::CurrentUser, Root::LocalMachine, Root::Users, Root::CurrentConfig, Root::DynData})
    EXPECT_EQ(RootFromName(RootName(r)), r);
}

TEST(RegistryStore, FilesAndFolder) {
  TempDir dir;
  // None of the three folder levels exists yet; the first Update that changes something has to
  // create them.
  Store store(dir.file("cfg/tarnwick/registry"));
  Hive hive(Root::CurrentUser);
  // A hive file that does not exist is not an error. An edit can therefore start from the empty
  // hive, which is how the first write works.
  EXPECT_EQ(store.Load(Root::CurrentUser, hive), 0);  // nothing there yet: an empty hive
  EXPECT_FALSE(hive.KeyExists(K("A")));

  EXPECT_EQ(store.Update(Root::CurrentUser, [](Hive& h) { return h.SetValue(K("A"), Value::Dword("n", 7)); }), 0);
  EXPECT_EQ(store.HivePath(Root::CurrentUser), dir.file("cfg/tarnwick/registry/HKEY_CURRENT_USER.reg"));
  EXPECT_EQ(dir.read("cfg/tarnwick/registry/HKEY_CURRENT_USER.reg"),
            std::string(kHead) + "[HKEY_CURRENT_USER\\A]\n\"n\"=dword:00000007\n");
  struct stat st {};
  ASSERT_EQ(stat(dir.file("cfg/tarnwick/registry").c_str(), &st), 0);
  // The mask leaves the permission bits. Only the owner may enter the registry folder, and the
  // hive file below is readable and writable by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(store.HivePath(Root::CurrentUser).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // One file per root; no stray temporary files are left behind.
  EXPECT_EQ(store.Update(Root::LocalMachine, [](Hive& h) { return h.CreateKey(K("B")); }), 0);
  EXPECT_EQ(dir.read("cfg/tarnwick/registry/HKEY_LOCAL_MACHINE.reg"), std::string(kHead) + "[HKEY_LOCAL_MACHINE\\B]\n");
  // Loads into the hive object that was empty before, so the dword found next must come from the
  // file.
  ASSERT_EQ(store.Load(Root::CurrentUser, hive), 0);
  EXPECT_EQ(Describe(hive.GetValue(K("A"), "n")), "dword:7");
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.file("cfg/tarnwick/registry"))) {
    (void)e;
    ++files;
  }
  // One file for each of the two roots written. A leftover temporary or lock file in this folder
  // would raise the count.
  EXPECT_EQ(files, 2);

  // An edit that changes nothing does not write.
  EXPECT_EQ(store.Update(Root::Users, [](Hive& h) { return h.DeleteKey(K("None")); }), 0);
  EXPECT_NE(access(store.HivePath(Root::Users).c_str(), F_OK), 0);
}

TEST(RegistryStore, EditsThatChangeNothingCreateNothing) {
  TempDir dir;
  Store store(dir.file("none/registry"));
  EXPECT_EQ(store.Update(Root::CurrentUser, [](Hive& h) { return h.DeleteKey(K("A")); }), 0);
  EXPECT_EQ(store.Update(Root::CurrentUser, [](Hive& h) { return h.DeleteValue(K("A"), "v"); }), 0);
  // Checks the top folder and not just the hive file: an edit that returns false must not even
  // create the path leading to it.
  EXPECT_NE(access(dir.file("none").c_str(), F_OK), 0);
}

TEST(RegistryStore, UnreadableHiveIsNeverOverwritten) {
  TempDir dir;
  Store store(dir.path());
  // A directory at the hive's path makes reading fail with EISDIR. If a failed read counted as an
  // empty hive, CreateKey would succeed and the new text would replace whatever was there.
  ASSERT_EQ(mkdir(store.HivePath(Root::CurrentUser).c_str(), 0700), 0);  // not a file
  EXPECT_EQ(store.Update(Root::CurrentUser, [](Hive& h) { return h.CreateKey(K("A")); }), EISDIR);
  struct stat st {};
  ASSERT_EQ(stat(store.HivePath(Root::CurrentUser).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));

  // After the byte order mark come the units 005B, which is "[", and D800, half of a surrogate
  // pair with no partner. Such text cannot be decoded and written back unchanged, so Update has to
  // stop with EILSEQ and leave the bytes alone.
  std::string damaged = Bytes("\xFF\xFE[\0\x00\xD8");  // UTF-16 with a lone surrogate
  dir.write("HKEY_USERS.reg", damaged);
  EXPECT_EQ(store.Update(Root::Users, [](Hive& h) { return h.CreateKey(K("A")); }), EILSEQ);
  EXPECT_EQ(dir.read("HKEY_USERS.reg"), damaged);
}

TEST(RegistryStore, DefaultFolder) {
  // The values are copied before the first setenv, which may invalidate what getenv returned. The
  // separate flags tell an unset variable from an empty one.
  std::string oldXdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  bool hadXdg = std::getenv("XDG_CONFIG_HOME") != nullptr;
  std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  bool hadHome = std::getenv("HOME") != nullptr;
  setenv("HOME", "/home/someone", 1);
  setenv("XDG_CONFIG_HOME", "/x/config", 1);
  EXPECT_EQ(Store::DefaultFolder(), "/x/config/tarnwick/registry");
  setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
  EXPECT_EQ(Store::DefaultFolder(), "/home/someone/.config/tarnwick/registry");
  // With the variable unset the result is the same as with a relative path: both fall back to
  // .config under HOME.
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(Store::DefaultFolder(), "/home/someone/.config/tarnwick/registry");
  if (hadHome) setenv("HOME", oldHome.c_str(), 1);
  else unsetenv("HOME");
  // The variable was unset above, so restoring is needed just when it had a value before; HOME was
  // overwritten and needs both branches.
  if (hadXdg) setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
}

// Every Update has to load, edit and write as one step across processes. If two writers loaded the
// same text, the later write would drop the value the earlier one had added.
TEST(RegistryStore, ConcurrentWritersLoseNothing) {
  TempDir dir;
  const int kWriters = 3, kWrites = 20;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Store store(dir.path());
      int failures = 0;
      for (int i = 0; i < kWrites; ++i) {
        std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
        // The name holds the writer and the round, such as w2_19, so no two writes share a value
        // and each lost update shows up in the final count.
        failures += store.Update(Root::CurrentUser, [&](Hive& h) { return h.SetValue(K("Shared"), Value::Dword(name, i)); }) != 0;
      }
      // _exit ends the child at once, without going on into the parent's test code or flushing
      // output buffers copied by fork. The exit status is the child's only report to the parent.
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    // All children are waited for before the hive is read. WIFEXITED also catches a child killed
    // by a signal, which has no meaningful exit status.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Hive hive(Root::CurrentUser);
  ASSERT_EQ(Store(dir.path()).Load(Root::CurrentUser, hive), 0);
  // Three writers with 20 names each leave 60 distinct values in the one key.
  EXPECT_EQ(hive.ValueNames(K("Shared")).size(), static_cast<size_t>(kWriters * kWrites));
}

}  // namespace
}  // namespace tw::reg
