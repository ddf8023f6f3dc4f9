// The PCRE2 wrapper: options, walking the matches, empty matches, UTF-8, errors and limits.
#include "commands/regex_encodings/regex_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace tw {
namespace {

// Most tests here compile with these options, so patterns ignore case and "." also matches line
// breaks unless a pattern such as "(?-i)" turns that off. Both limits are high enough for the
// ordinary cases to finish; the backtracking test lowers matchLimit on its own copy.
RegexOptions CommandOptions() {
  RegexOptions o;
  o.caseless = true;
  o.dotAll = true;
  o.matchLimit = 10000000;
  o.depthLimit = 10000000;
  return o;
}

// Collects the text of group 0, the whole match, in scan order. Returning true from the callback
// keeps the scan going to the end of the subject.
std::vector<std::string> AllMatches(const Regex& re, std::string_view subject) {
  std::vector<std::string> out;
  RegexScanStatus st = re.ForEachMatch(subject, [&](const RegexMatch& m) {
    out.emplace_back(m.Group(subject, 0));
    return true;
  });
  // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so do not
  // compile in a function that returns one.
  EXPECT_TRUE(st.ok) << st.message;
  return out;
}

// One row of the table: matches lists every expected match in order, and name also becomes part of
// the test's name.
struct MatchCase {
  const char* name;
  const char* pattern;
  std::string subject;
  std::vector<std::string> matches;
};

// Two rows traced: "a*" on "baaa" matches empty before the "b", then "aaa", then empty at the end.
// "a.b" finds only the first candidate in its subject, because "\r\n" is two characters and the
// dot takes one.
const MatchCase kMatchCases[] = {
    {"digits", "[0-9]+", "a1b22c333", {"1", "22", "333"}},
    {"caseless", "abc", "xABCx abc", {"ABC", "abc"}},
    {"caseless beyond ASCII", "émile", "ÉMILE", {"ÉMILE"}},
    {"dot matches line breaks", "a.b", "a\nb a\r\nb", {"a\nb"}},
    {"dot is one character", "^.$", "日", {"日"}},
    {"empty matches step one character", "a*", "baaa", {"", "aaa", ""}},
    {"empty matches step whole characters", "x*", "äö", {"", "", ""}},
    {"empty match at the end only", "$", "abc", {""}},
    {"no overlap", "aa", "aaaaa", {"aa", "aa"}},
    {"look-behind sees text before the start", "(?<=a)b", "abab", {"b", "b"}},
    {"word characters beyond ASCII", "\\w+", "Grüße aus München", {"Grüße", "aus", "München"}},
    {"word boundary beyond ASCII", "\\bcaf\\b", "café caf", {"caf"}},
    {"upper class beyond ASCII", "(?-i)[[:upper:]]+", "abcÄÖxYZ", {"ÄÖ", "YZ"}},
    {"invalid UTF-8 in the subject never matches", ".", std::string("a\xFF" "b"), {"a", "b"}},
    {"no match", "z", "abc", {}},
    {"empty subject", "a*", "", {""}},
};

class RegexMatchTable : public ::testing::TestWithParam<MatchCase> {};

// The same compiled pattern runs first in the interpreter and then after EnableJit(), so the order
// matters: both runs must give the same list.
TEST_P(RegexMatchTable, InterpreterAndMachineCodeAgree) {
  const MatchCase& c = GetParam();
  RegexCompileError err;
  auto re = Regex::Compile(c.pattern, CommandOptions(), err);
  ASSERT_TRUE(re) << err.message;
  EXPECT_EQ(AllMatches(*re, c.subject), c.matches);
  re->EnableJit();
  EXPECT_EQ(AllMatches(*re, c.subject), c.matches) << "with machine code";
}

INSTANTIATE_TEST_SUITE_P(Cases, RegexMatchTable, ::testing::ValuesIn(kMatchCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "no match" becomes "no_match". Names must still differ
                           // after this replacement, since duplicates are rejected.
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(RegexEngine, OptionsOffMeansCaseAndLineBreaksCount) {
  RegexCompileError err;
  auto re = Regex::Compile("a.b", RegexOptions{}, err);
  ASSERT_TRUE(re);
  // "A-B" fails on case and "a\nb" on the line break, which leaves only the last candidate.
  EXPECT_EQ(AllMatches(*re, "A-B a\nb a-b"), std::vector<std::string>{"a-b"});
}

TEST(RegexEngine, CompileErrorsGiveMessageAndCharacterOffset) {
  // Offsets count characters, not bytes: "日本(" is 7 bytes long, yet its error is expected at 3.
  struct Case {
    const char* pattern;
    size_t offset;
  } cases[] = {{"a(b", 3}, {"日本(", 3}, {"[z-a]", 3}, {"x{2,1}", 5}};
  for (const Case& c : cases) {
    RegexCompileError err;
    auto re = Regex::Compile(c.pattern, CommandOptions(), err);
    EXPECT_FALSE(re) << c.pattern;
    EXPECT_FALSE(err.message.empty()) << c.pattern;
    EXPECT_EQ(err.offset, c.offset) << c.pattern << ": " << err.message;
  }
}

TEST(RegexEngine, InvalidUtf8PatternIsAnError) {
  RegexCompileError err;
  // The byte C3 opens a two-byte sequence, and the pattern ends before the second byte.
  EXPECT_FALSE(Regex::Compile(std::string("a\xC3"), CommandOptions(), err));
  EXPECT_FALSE(err.message.empty());
}

TEST(RegexEngine, GroupsNamesAndUnsetGroups) {
  RegexCompileError err;
  auto re = Regex::Compile("(?<word>a)|(b)", CommandOptions(), err);
  ASSERT_TRUE(re);
  EXPECT_EQ(re->CaptureCount(), 2u);
  EXPECT_EQ(re->GroupNumber("word"), 1);
  EXPECT_EQ(re->GroupNumber("nope"), -1);
  std::string subject = "b";
  std::vector<std::pair<std::string, std::string>> groups;
  (void)re->ForEachMatch(subject, [&](const RegexMatch& m) {
    // Subject "b" takes the second alternative, so group 1 exists in the pattern but took no part
    // in the match. It reads as empty text, the same as a group number that does not exist.
    groups.emplace_back(m.Group(subject, 1), m.Group(subject, 2));
    EXPECT_EQ(m.Group(subject, 9), "");  // a group the pattern does not have
    return true;
  });
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].first, "");
  EXPECT_EQ(groups[0].second, "b");
}

TEST(RegexEngine, CallbackCanStopTheScan) {
  RegexCompileError err;
  auto re = Regex::Compile("\\d", CommandOptions(), err);
  int seen = 0;
  // The callback returns true for "1" and false for "2", so the other three digits are never
  // reported. Stopping this way still counts as a successful scan.
  RegexScanStatus st = re->ForEachMatch("12345", [&](const RegexMatch&) { return ++seen < 2; });
  EXPECT_TRUE(st.ok);
  EXPECT_EQ(seen, 2);
}

TEST(RegexEngine, MatchLimitEndsCatastrophicBacktracking) {
  RegexOptions o = CommandOptions();
  o.matchLimit = 100000;
  RegexCompileError err;
  // The nested repeats can split 40 letters in about 2^39 ways, and the final "b" makes each of
  // them fail at "$". Only the limit ends the search in reasonable time.
  auto re = Regex::Compile("(a+)+$", o, err);
  ASSERT_TRUE(re);
  std::string subject(40, 'a');
  subject += 'b';
  // The interpreter has to come first, because EnableJit() changes the one pattern object that
  // both rounds share.
  for (bool jit : {false, true}) {
    if (jit) re->EnableJit();
    int matches = 0;
    RegexScanStatus st = re->ForEachMatch(subject, [&](const RegexMatch&) { return ++matches, true; });
    EXPECT_FALSE(st.ok) << (jit ? "machine code" : "interpreter");
    EXPECT_NE(st.message.find("limit"), std::string::npos) << st.message;
  }
}

TEST(RegexEngine, DeepRecursionFallsBackFromMachineCodeStack) {
  // Nested groups over a long subject outgrow the machine-code stack; the interpreter, whose
  // frames live on the heap, must still find the match.
  RegexCompileError err;
  auto re = Regex::Compile("(?:(a)|b)*c", CommandOptions(), err);
  ASSERT_TRUE(re);
  re->EnableJit();
  std::string subject(200000, 'a');
  subject += 'c';
  std::vector<size_t> lengths;
  RegexScanStatus st = re->ForEachMatch(subject, [&](const RegexMatch& m) {
    lengths.push_back(m.end() - m.start());
    return true;
  });
  EXPECT_TRUE(st.ok) << st.message;
  // Exactly one match is expected, covering all 200001 bytes: 200000 times "a" and the closing
  // "c".
  EXPECT_EQ(lengths, std::vector<size_t>{subject.size()});
}

TEST(RegexEngine, LongSubjectsWithManyMatchesAreReadOnce) {
  // Checking the whole rest of the subject on every call made long scans quadratic: minutes for
  // this one instead of well under a second.
  std::string valid;
  // Counts the appended pieces. Each holds exactly one date, so this is also the number of matches
  // expected in both subjects.
  size_t units = 0;
  for (; valid.size() < 2 * 1024 * 1024; ++units) valid += "straße 2024-01-02 ok ";
  std::string invalid = valid;
  // "ß" takes bytes 4 and 5, so this overwrites its second byte. No date is touched, and the match
  // count stays the same.
  invalid[5] = 'x';  // the lead byte of "ß" now stands alone
  RegexCompileError err;
  auto re = Regex::Compile("\\d{4}-\\d\\d-\\d\\d", CommandOptions(), err);
  ASSERT_TRUE(re);
  auto started = std::chrono::steady_clock::now();
  for (const std::string* subject : {&valid, &invalid}) {
    size_t n = 0;
    RegexScanStatus st = re->ForEachMatch(*subject, [&](const RegexMatch&) { return ++n, true; });
    EXPECT_TRUE(st.ok) << st.message;
    EXPECT_EQ(n, units);
  }
  // The bound covers both scans together and is deliberately wide, so a slow machine passes while
  // a scan of quadratic cost does not.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

}  // namespace
}  // namespace tw
