// Upper and lower case of whole texts: every letter, code point for code point.
#include "commands/strings_dates/text_case.h"

#include <gtest/gtest.h>

#include "unit/strings_dates/scoped_locale.h"

namespace tw {
namespace {

using test::ScopedLocale;

TEST(TextCase, MapsEveryLetterUnderTheCLocale) {
  ScopedLocale loc(LC_CTYPE, "C");
  struct Case {
    const char* text;
    const char* upper;
    const char* lower;
  };
  const Case cases[] = {
      {"abc XYZ 123 !?", "ABC XYZ 123 !?", "abc xyz 123 !?"},
      {"äöü ÄÖÜ ñ é ÿ", "ÄÖÜ ÄÖÜ Ñ É Ÿ", "äöü äöü ñ é ÿ"},
      {"σαςΣ жЖ", "ΣΑΣΣ ЖЖ", "σαςσ жж"},
      {"straße", "STRAßE", "straße"},               // no letter changes length
      {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // four-byte letters
      {"a\xFF" "b\xC3", "A\xFF" "B\xC3", "a\xFF" "b\xC3"},     // bytes that are not UTF-8 stay
      {"", "", ""},
      {"日本語 ①", "日本語 ①", "日本語 ①"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(UpperText(c.text), c.upper);
    EXPECT_EQ(LowerText(c.text), c.lower);
  }
}

TEST(TextCase, FollowsTheLocalesRules) {
  ScopedLocale loc(LC_CTYPE, "tr_TR.UTF-8");
  if (!loc.ok()) GTEST_SKIP() << "tr_TR.UTF-8 is not installed";
  EXPECT_EQ(UpperText("istanbul"), "İSTANBUL");
  EXPECT_EQ(LowerText("ISPARTA"), "ısparta");
}

}  // namespace
}  // namespace tw
