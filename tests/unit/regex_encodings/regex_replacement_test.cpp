// The replacement syntax of the RegEx command: group references, escapes and literal fallbacks.
#include "commands/regex_encodings/regex_replacement.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

// Replaces every non-empty match of `pattern` in `subject`, as the command does.
std::string ReplaceAll(const char* pattern, std::string_view subject, std::string_view replacement) {
  RegexOptions o;
  o.caseless = true;
  o.dotAll = true;
  RegexCompileError err;
  auto re = Regex::Compile(pattern, o, err);
  EXPECT_TRUE(re) << err.message;
  if (!re) return {};
  RegexReplacement r(replacement, *re);
  std::string out;
  size_t copied = 0;
  (void)re->ForEachMatch(subject, [&](const RegexMatch& m) {
    if (!m.empty()) {
      out.append(subject.substr(copied, m.start() - copied));
      r.AppendExpansion(subject, m, out);
      copied = m.end();
    }
    return true;
  });
  out.append(subject.substr(copied));
  return out;
}

struct Case {
  const char* pattern;
  const char* subject;
  std::string replacement;
  std::string expected;
};

const Case kCases[] = {
    // numbered groups
    {"(\\w+)-(\\w+)", "ab-cd", "$2 and $1", "cd and ab"},
    {"b+", "abbc", "[$0]", "a[bb]c"},
    {"(a)", "a", "$01", "a"},
    {"(a)", "a", "$2", "$2"},                       // more than the pattern has: literal
    {"(a)", "a", "$12", "$12"},                     // all digits count, not just the first
    {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", "abcdefghijkl", "$12$1", "la"},
    {"(a)|(b)", "b", "[$1]", "[]"},                 // a group that took no part
    {"(a)", "a", "$99999999999999999999", "$99999999999999999999"},
    // named groups
    {"(?<year>\\d{4})", "2024", "$<year>!", "2024!"},
    {"(?<year>\\d{4})", "2024", "$year.", "2024."},
    {"(?<y_1>\\d)", "7", "$y_1", "7"},
    {"(?<year>\\d{4})", "2024", "$<nope>", "$<nope>"},
    {"(?<year>\\d{4})", "2024", "$nope", "$nope"},
    {"(?<year>\\d{4})", "2024", "$<year", "$<year"},
    // a "$" that starts nothing
    {"a", "a", "$", "$"},
    {"a", "a", "$-$ $$", "$-$ $$"},
    // escapes
    {"x", "axb", "\\t", "a\tb"},
    {"x", "x", "\\a\\b\\e\\f\\n\\r\\t\\v", "\x07\x08\x1B\x0C\n\r\t\x0B"},
    {"x", "x", "\\x41\\x4a", "AJ"},
    {"x", "x", "\\x41B", "AB"},                    // two hexadecimal digits at most
    {"x", "x", "\\x7", "\x07"},
    {"x", "x", "\\xg", std::string("\0g", 2)},      // no digits: code 0
    {"x", "x", "\\x80\\xE9", "€é"},               // Windows-1252 codes
    {"x", "x", "\\\\ \\$1 \\q \\é", "\\ $1 q é"},  // any other character stands for itself
    {"x", "x", "end\\", "end\\"},                   // a final lone backslash
    {"x", "x", "\\A\\N", "AN"},                     // escapes are lower-case only
    // plain text and characters beyond ASCII
    {"ö", "Öl öl", "oe", "oel oel"},
};

TEST(RegexReplacement, Table) {
  for (const Case& c : kCases) {
    EXPECT_EQ(ReplaceAll(c.pattern, c.subject, c.replacement), c.expected)
        << "pattern " << c.pattern << " replacement " << c.replacement;
  }
}

TEST(RegexReplacement, EmptyMatchesAreNotReplaced) {
  EXPECT_EQ(ReplaceAll("a*", "baaac", "-"), "b-c");
  EXPECT_EQ(ReplaceAll("x*", "abc", "-"), "abc");
}

}  // namespace
}  // namespace tw
