// Text across the ODBC boundary: UTF-8 to UTF-16 and back, and the UTF-8 character scope.
#include "commands/database/odbc_text.h"

#include <gtest/gtest.h>

#include <langinfo.h>

#include <string>

namespace tw::db {
namespace {

std::string RoundTrip(const std::string& utf8) {
  std::basic_string<SQLWCHAR> wide = ToSqlText(utf8);
  std::string back;
  AppendSqlText(back, wide.data(), wide.size());
  return back;
}

TEST(OdbcText, UnicodeTextSurvivesBothWays) {
  const char* cases[] = {
      "",
      "plain ASCII, with 'quotes' and %percent%",
      "K\xC3\xB6ln \xE2\x82\xAC",                  // two- and three-byte characters
      "\xE6\x9D\xB1\xE4\xBA\xAC",                  // CJK
      "x\xF0\x9F\x98\x80y\xF0\x90\x80\x80",        // beyond U+FFFF: surrogate pairs
      "\xEF\xBF\xBF\xEE\x80\x80",                  // U+FFFF and the private use area
  };
  for (const char* text : cases) EXPECT_EQ(RoundTrip(text), text) << text;
}

TEST(OdbcText, SurrogatePairsAreFormedAndReadAsOneCharacter) {
  std::basic_string<SQLWCHAR> wide = ToSqlText("\xF0\x9F\x98\x80");
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[0], 0xD83D);
  EXPECT_EQ(wide[1], 0xDE00);
}

TEST(OdbcText, BrokenInputBecomesSoundText) {
  // Bytes that are not UTF-8 are Windows-1252 characters, as everywhere in the engine.
  EXPECT_EQ(RoundTrip("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
  // A surrogate without its partner, from a driver, becomes U+FFFD and nothing after it is lost.
  const SQLWCHAR lone[] = {'a', 0xD83D, 'b', 0xDE00};
  std::string out;
  AppendSqlText(out, lone, 4);
  EXPECT_EQ(out, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  // A high half at the very end of a piece.
  out.clear();
  AppendSqlText(out, lone, 2);
  EXPECT_EQ(out, "a\xEF\xBF\xBD");
}

TEST(OdbcText, CharacterScopeIsUtf8AndRestoresTheThreadsLocale) {
  const std::string before = nl_langinfo(CODESET);
  {
    Utf8CharacterScope utf8;
    EXPECT_EQ(std::string(nl_langinfo(CODESET)), "UTF-8");
    {
      Utf8CharacterScope nested;
      EXPECT_EQ(std::string(nl_langinfo(CODESET)), "UTF-8");
    }
    EXPECT_EQ(std::string(nl_langinfo(CODESET)), "UTF-8");
  }
  EXPECT_EQ(std::string(nl_langinfo(CODESET)), before);
}

}  // namespace
}  // namespace tw::db
