// Tests of the easy-pattern translator: patterns and their regular expressions, every message,
// and the produced expressions compiled and matched by PCRE2.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "commands/easy_patterns/easy_pattern_tables.h"
#include "commands/easy_patterns/easy_patterns.h"
#include "interp/text.h"

namespace tw {
namespace {

struct Case {
  const char* pattern;
  const char* regex;
};

std::string Translate(const std::string& pattern) {
  std::string regex, error;
  EXPECT_TRUE(TranslateEasyPattern(pattern, regex, error)) << pattern << ": " << error;
  return regex;
}

std::string TranslationError(const std::string& pattern) {
  std::string regex = "stale", error;
  EXPECT_FALSE(TranslateEasyPattern(pattern, regex, error)) << pattern << " gave " << regex;
  EXPECT_EQ(regex, "") << pattern;
  return error;
}

void ExpectTranslations(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(Translate(c.pattern), c.regex) << "pattern: " << c.pattern;
}

// Compiled the way the RegEx command compiles: UTF, caseless, dot-all.
class Regex {
 public:
  explicit Regex(const std::string& pattern) {
    int code = 0;
    PCRE2_SIZE offset = 0;
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                           PCRE2_UTF | PCRE2_CASELESS | PCRE2_DOTALL, &code, &offset, nullptr);
    if (!m_code) {
      PCRE2_UCHAR buffer[256];
      pcre2_get_error_message(code, buffer, sizeof buffer);
      m_error = reinterpret_cast<const char*>(buffer);
    }
  }
  ~Regex() { pcre2_code_free(m_code); }
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  bool ok() const { return m_code != nullptr; }
  const std::string& error() const { return m_error; }

  // The first match in `text` (or the named group of it); nullopt without a match.
  std::optional<std::string> FirstMatch(const std::string& text, const char* group = nullptr) const {
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(m_code, nullptr);
    int rc = pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, md,
                         nullptr);
    std::optional<std::string> result;
    if (rc >= 0) {
      PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
      int n = group ? pcre2_substring_number_from_name(m_code, reinterpret_cast<PCRE2_SPTR>(group))
                    : 0;
      if (n >= 0 && ov[2 * n] != PCRE2_UNSET)
        result = text.substr(ov[2 * n], ov[2 * n + 1] - ov[2 * n]);
    }
    pcre2_match_data_free(md);
    return result;
  }

 private:
  pcre2_code* m_code = nullptr;
  std::string m_error;
};

TEST(EasyPatternTranslate, TextOutsideBracketsIsLiteral) {
  ExpectTranslations({
      {"", ""},
      {"abc", "(?:abc)"},
      {R"(1.5*2$ (x){y}|z^\?+)", R"((?:1\.5\*2\$ \(x\)\{y\}\|z\^\\\?\+))"},
      {"a]b", R"((?:a\]b))"},
      {"a[digit]b", "(?:a)(?:[[:digit:]])(?:b)"},
      {"[digit][letter]", "(?:[[:digit:]])(?:[[:alpha:]])"},
      {"héllo [digit]", "(?:héllo )(?:[[:digit:]])"},
      {"[]", ""},
      {"[  ]", ""},
  });
}

TEST(EasyPatternTranslate, ClassKeywords) {
  ExpectTranslations({
      {"[alpha]", "(?:[[:alpha:]])"},
      {"[LETTERS]", "(?:[[:alpha:]])"},
      {"[Number]", "(?:[[:digit:]])"},
      {"[hexdigit]", "(?:[[:xdigit:]])"},
      {"[ebcdicdigit]", R"((?:[\xF0-\xF9]))"},
      {"[punctuation]", "(?:[[:punct:]])"},
      {"[symbols]", R"((?:[\~\@\#\$\%\^\&\*]))"},
      {"[uppercaseletter]", "(?:[[:upper:]])"},
      {"[lowercase]", "(?:[[:lower:]])"},
      {"[space]", "(?: )"},
      {"[tab]", R"((?:\t))"},
      {"[return]", R"((?:\r))"},
      {"[lf]", R"((?:\n))"},
      {"[leftbracket]", R"((?:\[))"},
      {"[rightbracket]", R"((?:\]))"},
      {"[lessthan]", R"((?:\<))"},
      {"[rightangle]", R"((?:\>))"},
      {"[leftparenthesis]", R"((?:\())"},
      {"[rightparen]", R"((?:\)))"},
      {"[comma]", R"((?:\,))"},
      {"[singlequote]", R"((?:\'))"},
      {"[doublequote]", R"((?:\"))"},
      {"[backwardsinglequote]", R"((?:\`))"},
      {"[quote]", R"((?:\"))"},
      {"[backslash]", R"((?:\\))"},
      {"[slash]", R"((?:\/))"},
      {"[null]", R"((?:[\x00]))"},
      {"[nonbreakingspace]", R"((?:[\xA0]))"},
      {"[verticaltab]", R"((?:[\x0b]))"},
      {"[formfeed]", R"((?:\f))"},
      {"[hspace]", R"((?:[ \t\xA0]))"},
      {"[verticalwhitespace]", R"((?:[\r\n\f\x0b]))"},
      {"[worddelimiter]", R"((?:[ \t\n\x0b\f\r]))"},
      {"[wordchar]", R"((?:[^ \t\n\x0b\f\r]))"},
      {"[columndelimiter]", R"((?:[\t\n\f\r]))"},
      {"[columnchar]", R"((?:[^\t\n\f\r]))"},
      {"[linedelimiter]", R"((?:[\n\x0b\f\r]))"},
      {"[linechar]", R"((?:[^\n\x0b\f\r]))"},
      {"[paragraphdelimiter]", R"((?:[\f\r]))"},
      {"[paragraphchar]", R"((?:[^\f\r]))"},
      {"[unixnewline]", R"((?:\n))"},
      {"[macnewline]", R"((?:\r))"},
      {"[controlchar]", "(?:[[:cntrl:]])"},
      {"[gremlin]", R"((?:[\x00-\x1F]))"},
      {"[printablechar]", "(?:[[:print:]])"},
      {"[typewriterchar]", R"((?:[[:print:] \t\r]))"},
      {"[sentencepunctuation]", R"((?:[\.\,\;\:\!\?\xBF\xA1]))"},
      {"[anybracket]", R"((?:[\[\]\(\)\{\}]))"},
      {"[anyquote]", R"((?:[\'\"\`]))"},
      {"[hyphen]", R"((?:\-))"},
      {"[period]", R"((?:\.))"},
      {"[caret]", R"((?:\^))"},
      {"[colon]", R"((?:\:))"},
      {"[pound]", R"((?:\#))"},
      {"[percent]", R"((?:\%))"},
      {"[asterisk]", R"((?:\*))"},
      {"[ampersand]", R"((?:\&))"},
      {"[pipe]", R"((?:\|))"},
      {"[anydash]", R"((?:\-))"},
      {"[whitespace]", R"((?:[[:space:]\x0b\xA0]))"},
      {"[char]", "(?:.)"},
      {"[Characters]", "(?:.)"},
  });
}

TEST(EasyPatternTranslate, SubPatternKeywordsAreInsertedUnchanged) {
  ExpectTranslations({
      {"[word]", R"((?:[^ \t\n\x0b\f\r]+))"},
      {"[column]", R"((?:[^\t\n\f\r]+))"},
      {"[line]", R"((?:[^\n\x0b\f\r]+))"},
      {"[paragraph]", R"((?:[^\f\r]+))"},
      {"[crlf]", R"((?:\r\n))"},
      {"[dosnewline]", R"((?:\r\n))"},
      {"[newline]", R"((?:(?:\r\n|\r|\n)))"},
      {"[htmlendtag]", R"((?:(?></[^>]+>)))"},
      {"[monthnumber]", R"((?:(?:1[012]|0?[1-9])))"},
      {"[Second]", R"((?:(?:[0-5]\d)))"},
      {"[textstart]", R"((?:\A))"},
      {"[textend]", R"((?:\Z))"},
      {"[wordboundary]", R"((?:\b))"},
      {"[notwordboundary]", R"((?:\B))"},
      {"[linestart]", "(?:^)"},
      {"[lineend]", "(?:$)"},
  });
}

TEST(EasyPatternTranslate, StringsAndCustomClasses) {
  ExpectTranslations({
      {R"(["a"])", "(?:a)"},
      {"['$']", R"((?:\$))"},
      {R"(["-"])", R"((?:\-))"},
      {R"(["é"])", "(?:é)"},
      {R"(["abc"])", "(?:abc)"},
      {R"(['a.b"c'])", R"((?:a\.b"c))"},
      {R"([""])", ""},
      {"[<abc>]", "(?:[abc])"},
      {"[<a-z^]>]", R"((?:[a\-z\^\]]))"},
      {R"([<\>])", R"((?:\\))"},
      {"[<>]", "(?:(?!))"},  // an empty class matches nothing
      {R"(Price: [optional "$"])", R"((?:Price: )(?:\$?))"},
  });
}

TEST(EasyPatternTranslate, Negation) {
  ExpectTranslations({
      {"[not digit]", "(?:[^[:digit:]])"},
      {R"([non "a"])", "(?:[^a])"},
      {"[anyExcept <xyz>]", "(?:[^xyz])"},
      {"[not tab]", R"((?:[^\t]))"},
      {"[not wordchar]", R"((?:[ \t\n\x0b\f\r]))"},
      {"[not <>]", "(?:.)"},
      {"[not ascii(65)]", R"((?:[^\x41]))"},
  });
}

TEST(EasyPatternTranslate, ClassesJoinedByOrMerge) {
  ExpectTranslations({
      {"[letter or digit]", "(?:[[:alpha:][:digit:]])"},
      {R"([letter or digit or "_"])", "(?:[[:alpha:][:digit:]_])"},
      {"[space or tab]", R"((?:[ \t]))"},
      {"[not digit or not letter]", "(?:[^[:digit:][:alpha:]])"},
      {"[wordchar or linechar]", R"((?:[^ \t\n\x0b\f\r\n\x0b\f\r]))"},
      {"[letter or char]", "(?:.)"},
      {"[not digit or char]", "(?:.)"},
      // Different signs, or a class next to something else: alternatives.
      {"[digit or not letter]", "(?:(?:[[:digit:]])|(?:[^[:alpha:]]))"},
      {R"([digit or "ab"])", "(?:(?:[[:digit:]])|(?:ab))"},
      {"[digit letter or digit]", "(?:[[:digit:]][[:alpha:][:digit:]])"},
  });
}

TEST(EasyPatternTranslate, Alternatives) {
  ExpectTranslations({
      {R"(["ab" or "cd" or word])", R"((?:(?:ab)|(?:cd)|(?:[^ \t\n\x0b\f\r]+)))"},
      {"[digit or]", "(?:(?:[[:digit:]])|)"},
      {"[or digit]", "(?:|(?:[[:digit:]]))"},
      {R"([digit "xx" or "yy" letter])", "(?:(?:[[:digit:]]xx)|(?:yy[[:alpha:]]))"},
      // One-character strings are classes, so they merge.
      {R"([digit "x" or "y" letter])", "(?:[[:digit:]][xy][[:alpha:]])"},
  });
}

TEST(EasyPatternTranslate, Counts) {
  ExpectTranslations({
      {"[3 letters]", "(?:[[:alpha:]]{3})"},
      {"[3letters]", "(?:[[:alpha:]]{3})"},
      {"[0+ digits]", "(?:[[:digit:]]*)"},
      {"[1+ digits]", "(?:[[:digit:]]+)"},
      {"[5+ digits]", "(?:[[:digit:]]{5,})"},
      {"[2 to 4 digits]", "(?:[[:digit:]]{2,4})"},
      {"[2 - 4 digits]", "(?:[[:digit:]]{2,4})"},
      {"[2..4 digits]", "(?:[[:digit:]]{2,4})"},
      {"[2 TO 2 digits]", "(?:[[:digit:]]{2,2})"},
      {"[0 or more digits]", "(?:[[:digit:]]*)"},
      {"[1 or more digits]", "(?:[[:digit:]]+)"},
      {"[4 or more digits]", "(?:[[:digit:]]{4,})"},
      {"[optional digit]", "(?:[[:digit:]]?)"},
      {"[zeroorone digit]", "(?:[[:digit:]]?)"},
      {"[zeroormore digit]", "(?:[[:digit:]]*)"},
      {"[oneormore digit]", "(?:[[:digit:]]+)"},
      {"[twoormore digit]", "(?:[[:digit:]]{2,})"},
      {"[many digit]", "(?:[[:digit:]]{2,})"},
      {"[$10 digits]", "(?:[[:digit:]]{16})"},
      {"[$1f to 0040 digits]", "(?:[[:digit:]]{31,40})"},
      {"[3 char]", "(?:.{3})"},
      {"[3 tab]", R"((?:\t{3}))"},
      {R"([2 "a"])", "(?:a{2})"},
      {R"([2 "ab"])", "(?:(?:ab){2})"},
      {"[2 word]", R"((?:(?:[^ \t\n\x0b\f\r]+){2}))"},
      {"[2 3 digits]", "(?:(?:[[:digit:]]{3}){2})"},
      {"[1+ letter or digit]", "(?:[[:alpha:][:digit:]]+)"},
      {"[2 digits 3 letters]", "(?:[[:digit:]]{2}[[:alpha:]]{3})"},
      {"[2 (digit letter)]", "(?:(?:(?:(?:[[:digit:]][[:alpha:]]))){2})"},
  });
}

// "shortest" takes as few repetitions as it can (lazy), "longest" as many (greedy).
TEST(EasyPatternTranslate, ShortestIsLazyAndLongestGreedy) {
  ExpectTranslations({
      {"[shortest 1+ char]", "(?:(?:.+?))"},
      {"[longest 1+ char]", "(?:(?:.+))"},
      {R"([shortest optional "ab"])", R"((?:(?:(?:ab)??)))"},
      {"[Longest 2 to 5 letters]", "(?:(?:[[:alpha:]]{2,5}))"},
  });
}

TEST(EasyPatternTranslate, GroupsCapturesAndAssertions) {
  ExpectTranslations({
      {"[(digit letter)]", "(?:(?:(?:[[:digit:]][[:alpha:]])))"},
      {"[(digit)1]", "(?:((?:[[:digit:]])))"},
      {"[(digit) 1 letter]", "(?:(?:(?:[[:digit:]]))[[:alpha:]]{1})"},
      {"[capture(digit)]", "(?:((?:[[:digit:]])))"},
      {"[capture(1+ digits) as 'num']", "(?:(?P<num>(?:[[:digit:]]+)))"},
      {R"([Capture (digit) AS "d_1"])", "(?:(?P<d_1>(?:[[:digit:]])))"},
      {R"([mustBeginWith("$") 1+ digits])", R"((?:(?<=(?:\$))[[:digit:]]+))"},
      {"[muststartwith(digit)]", "(?:(?<=(?:[[:digit:]])))"},
      {"[mustNotBeginWith(digit)]", "(?:(?<!(?:[[:digit:]])))"},
      {"[mustNotStartWith(digit)]", "(?:(?<!(?:[[:digit:]])))"},
      {"[mustEndWith(digit)]", "(?:(?=(?:[[:digit:]])))"},
      {"[mustNotEndWith(digit)]", "(?:(?!(?:[[:digit:]])))"},
      {"[()]", "(?:(?:))"},
  });
}

TEST(EasyPatternTranslate, BackReferences) {
  ExpectTranslations({
      {"[capture(letter) group1]", R"((?:((?:[[:alpha:]]))\1))"},
      {"[group007]", R"((?:\7))"},
      // From 10 on by number in braces, which is never read as an octal character code.
      {"[GROUP12]", R"((?:\g{12}))"},
  });
}

TEST(EasyPatternTranslate, AsciiAndEbcdic) {
  ExpectTranslations({
      {"[ascii(65)]", R"((?:[\x41]))"},
      {"[asc(65 66 $43)]", R"((?:\x41\x42\x43))"},
      {"[ascii(321)]", R"((?:[\x41]))"},
      {"[ascii(18446744073709551681)]", R"((?:[\x41]))"},  // 2^64 + 65: the exact low byte
      {"[ascii()]", ""},
      {R"([ebcdic("A")])", R"((?:[\xC1]))"},
      {"[ebcdic('a')]", R"((?:[\x81]))"},
      {R"([ebcdic("AB" "1")])", R"((?:\xC1\xC2\xF1))"},
      {R"([ebcdic("\t\n\x41\\\cA\e\q")])", R"((?:\x05\x25\xC1\xE0\x01\x27\x98))"},
      {R"([ebcdic("é€")])", R"((?:\xCB\x20))"},
      {R"([2 ebcdic("A")])", R"((?:[\xC1]{2}))"},
  });
}

TEST(EasyPatternTranslate, BlanksCommentsAndUnlistedCharactersBetweenTokens) {
  ExpectTranslations({
      {"[digit # a comment ] with a bracket\n letter]", "(?:[[:digit:]][[:alpha:]])"},
      {"[digit ; another\n]", "(?:[[:digit:]])"},
      {"[digit,letter]", "(?:[[:digit:]][[:alpha:]])"},
      {"[\tdigit\r\n]", "(?:[[:digit:]])"},
  });
}

TEST(EasyPatternTranslate, EveryMessage) {
  const Case cases[] = {
      {"[digits", "Line: 1 Expecting ], found "},
      {"[digit )]", "Line: 1 Expecting ], found )"},
      {"[digit + letter]", "Line: 1 Expecting ], found +"},
      {"[.]", "Line: 1 Expecting .. range, found ."},
      {R"(["abc])", "Line: 1 Unexpected end of string - check for enclosed <> () or string quotes, found abc]"},
      {"[<abc", "Line: 1 Unexpected end of string - check for enclosed <> () or string quotes, found abc"},
      {"[xyz]", "Line: 1 xyz is not a valid keyword, found xyz"},
      {"[(digit]", "Line: 1 Unmatched () - you need a ), found ]"},
      {"[capture(digit", "Line: 1 Unmatched () - you need a ), found "},
      {R"([not "ab"])", "Line: 1 Expecting a character class after 'not', found ab"},
      {"[not (digit)]", "Line: 1 Expecting a character class after 'not', found ("},
      {"[not not digit]", "Line: 1 Expecting a character class after 'not', found not"},
      {"[not ascii(65 66)]", "Line: 1 Expecting a character class after 'not', found )"},
      {"[not char]", "Line: 1 'not char' does not make sense, found char"},
      {"[capture(digit) as 'n']", "Line: 1 expecting capture() as 'varname', found n"},
      {"[capture(digit) as digit]", "Line: 1 expecting capture() as 'varname', found digit"},
      {R"([capture(digit) as "a>b"])", "Line: 1 expecting capture() as 'varname', found a>b"},
      {"[capture digit]", "Line: 1 capture must be followed by ( ... ), found digit"},
      {"[MustEndWith digit]", "Line: 1 MustEndWith must be followed by ( ... ), found digit"},
      {"[ascii 65]", "Line: 1 ascii must be followed by ( ... ), found 65"},
      {"[asc(65 digit)]", "Line: 1 asc must be followed by ( ... ), found digit"},
      {R"([ebcdic("ab"])", "Line: 1 ebcdic must be followed by ( string value ), found ]"},
      {"[ebcdic 'ab']", "Line: 1 ebcdic must be followed by ( string value ), found ab"},
      {"[group]", "Invalid group name [group]"},
      {"[group1a]", "Invalid group name [group1a]"},
      {"[Groupx]", "Invalid group name [Groupx]"},
      {"[group0]", "Invalid group name [group0]"},
      {R"([ebcdic("\xZ1")])", R"(Line: 1 \xHH Invalid hex digit 'Z', found \xZ1)"},
      {R"([ebcdic("\x4")])", R"(Line: 1 \xHH Invalid hex digit '', found \x4)"},
      {"[2 to 1 digits]", "Line: 1 {n,m} m must be greater than or equal to n, found 1"},
      {"[2 to digits]", "Line: 1 Expecting 2 to <digits>, found digits"},
      {"[$1F - ]", "Line: 1 Expecting 31 to <digits>, found ]"},
      {"[3 or 4 digits]", "Line: 1 Expecting <digits> or more ... , found 4"},
      {"[shortest digits]", "Line: 1 Invalid quantifier digits, found digits"},
      {"[longest shortest 1+ digits]", "Line: 1 Invalid quantifier shortest, found shortest"},
      {"[more digits]", "Line: 1 Invalid quantifier more, found more"},
      {"[to digits]", "Line: 1 Invalid quantifier to, found to"},
      {"[optional]", "Line: 1 Invalid quantifier optional, found ]"},
      {"[3 or more or digit]", "Line: 1 Invalid quantifier 3, found or"},
      {"[(2)]", "Line: 1 Invalid quantifier 2, found )"},
      {R"([ebcdic("Ā")])", "Line: 1 'Ā' has no EBCDIC code, found Ā"},
      {"first\nsecond [digit\n\n xyz]", "Line: 4 xyz is not a valid keyword, found xyz"},
      {"a\n[digit # no end", "Line: 2 Expecting ], found "},
  };
  for (const Case& c : cases) EXPECT_EQ(TranslationError(c.pattern), c.regex) << "pattern: " << c.pattern;
}

TEST(EasyPatternTranslate, DeepNestingIsReportedNotRecursedInto) {
  std::string parens = "[" + std::string(5000, '(') + "digit" + std::string(5000, ')') + "]";
  EXPECT_EQ(TranslationError(parens), "Line: 1 Pattern nested too deeply, found (");
  std::string counts = "[";
  for (int i = 0; i < 5000; ++i) counts += "1 ";
  EXPECT_EQ(TranslationError(counts + "digit]"), "Line: 1 Pattern nested too deeply, found 1");
  // Moderate nesting is fine.
  std::string ok = "[" + std::string(20, '(') + "digit" + std::string(20, ')') + "]";
  EXPECT_TRUE(Regex(Translate(ok)).ok());
}

TEST(EasyPatternKeywordTable, EveryRowIsFoundAndEveryValueCompiles) {
  auto rows = EasyPatternKeywords();
  ASSERT_EQ(rows.size(), 153u);
  for (const EasyPatternKeyword& row : rows) {
    EXPECT_EQ(FindEasyPatternKeyword(UpperAscii(row.keyword)), &row) << row.keyword;
    bool standalone = row.sub_type == 0 || (!row.reg_expr.empty() && row.keyword != "or");
    if (!standalone) continue;
    std::string kw(row.keyword);
    std::vector<std::string> uses = {"[" + kw + "]", "[2 " + kw + "]"};
    if (row.sub_type == 0) {
      uses.push_back("[digit or " + kw + "]");
      if (row.reg_expr != EasyPatternAnyCharMarker()) {
        uses.push_back("[not " + kw + "]");
        uses.push_back("[not digit or not " + kw + "]");
      }
    }
    for (const std::string& use : uses) {
      Regex re(Translate(use));
      EXPECT_TRUE(re.ok()) << use << " -> " << Translate(use) << ": " << re.error();
    }
  }
}

TEST(EasyPatternMatch, ProducedExpressionsMatchSampleTexts) {
  struct MatchCase {
    const char* pattern;
    const char* text;
    const char* expected;  // nullptr: no match
  };
  const MatchCase cases[] = {
      {R"(Total: [1 or more digits] [optional "EUR"])", "Sum. Total: 42 EUR!", "Total: 42 EUR"},
      {R"(Total: [1 or more digits] [optional "EUR"])", "TOTAL: 7 ", "TOTAL: 7 "},
      {"Total: [1 or more digits]", "Total: none", nullptr},
      {"<[shortest 1+ char]>", "<a><b>", "<a>"},
      {"<[longest 1+ char]>", "<a><b>", "<a><b>"},
      {"[capture(letter) group1]", "abccd", "cc"},
      {R"([mustBeginWith("$") 1+ digits])", "a12 $345", "345"},
      {"[1+ digits mustNotEndWith(letter)]", "12a 345", "1"},
      {"[1+ not digit]", "123abc456", "abc"},
      {R"([letter or "_"][0+ letter or digit or "_"])", " 9 _ab1 ", "_ab1"},
      {"[2 to 3 digits]", "a1b2345", "234"},
      {"[word]", "  héllo wörld", "héllo"},
      {"[newline]", "a\r\nb", "\r\n"},
      {"[3 char]", "a\nbc", "a\nb"},
      {R"(Price: [optional "$"][1+ digits])", "Price: $15", "Price: $15"},
      {"a.b", "axb a.b", "a.b"},
      {"[emailaddress]", "mail bob@example.com now", "bob@example.com"},
      {"[ipaddress]", "host 192.168.1.20:80", "192.168.1.20"},
      {"[date]", "on 12-Mar-24 at", "12-Mar-24"},
      {"[quotedstring]", R"(say "hi there" now)", R"("hi there")"},
      {"[CSVfield]", R"("a,b",c)", R"("a,b")"},
      {"[htmlstarttag]", "x <b>y</b>", "<b>"},
      {R"([ebcdic("AB")])", "x\u00C1\u00C2y", "\u00C1\u00C2"},
      {"[ascii(65 66)]", "xaby", "ab"},
      {"[<a-z>]", "b-c", "-"},
      {"[nonbreakingspace]", "a\u00A0b", "\u00A0"},
      {"[nonbreakingspace]", "\u00CA", nullptr},
      {"[3 ebcdicdigit]", "\u00F1\u00F2\u00F3", "\u00F1\u00F2\u00F3"},
  };
  for (const MatchCase& c : cases) {
    std::string regex = Translate(c.pattern);
    Regex re(regex);
    ASSERT_TRUE(re.ok()) << c.pattern << " -> " << regex << ": " << re.error();
    std::optional<std::string> m = re.FirstMatch(c.text);
    if (c.expected) {
      EXPECT_EQ(m, std::optional<std::string>(c.expected)) << c.pattern << " -> " << regex;
    } else {
      EXPECT_EQ(m, std::nullopt) << c.pattern << " -> " << regex;
    }
  }
}

TEST(EasyPatternMatch, NamedCaptureIsReadableByName) {
  Regex re(Translate("Order [capture(1+ digits) as 'num'] of [capture(1+ letters) as \"item\"]"));
  ASSERT_TRUE(re.ok()) << re.error();
  EXPECT_EQ(re.FirstMatch("Order 123 of apples", "num"), std::optional<std::string>("123"));
  EXPECT_EQ(re.FirstMatch("Order 123 of apples", "item"), std::optional<std::string>("apples"));
}

}  // namespace
}  // namespace tw
