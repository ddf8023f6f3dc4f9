// The text-to-integer rule, number texts, parameter splitting and braced-parameter marking.
#include <gtest/gtest.h>

#include "interp/interpreter.h"
#include "interp/number_format.h"
#include "interp/param_split.h"
#include "interp/variable_store.h"

namespace tw {
namespace {

// Fixes the text rules that script values go through: reading integers, recognising and printing
// numbers, splitting parameters and marking commas inside braces. The functions are called
// directly on literal texts, without an engine or a script.
TEST(MyStrToInt, ReadsDecimalAndHexOrGivesZero) {
  // The results fit a 64-bit read cut to its low 32 bits: -1 becomes 4294967295, 4294967296
  // becomes 0, and the largest signed 64-bit value gives 4294967295. One above that gives 0, like
  // text that is no number. Leading blanks are accepted, a trailing one is not.
  const std::pair<const char*, uint32_t> cases[] = {
      {"42", 42},       {"  42", 42},          {"-1", 4294967295u}, {"+7", 7},
      {"$FF", 255},     {"0x10", 16},          {"x1f", 31},         {"", 0},
      {"abc", 0},       {"12a", 0},            {"1.5", 0},          {" ", 0},
      {"4294967296", 0}, {"9223372036854775807", 4294967295u},     {"9223372036854775808", 0},
      {"-9223372036854775808", 0},             {"42 ", 0},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(MyStrToInt(text), want) << text;
}

TEST(NumberText, NumericRuleAndGeneralFormat) {
  for (const char* yes : {"5", "5.0", "-3", "+2.5", "0.1", "7"}) EXPECT_TRUE(IsNumericText(yes)) << yes;
  for (const char* no : {"", "05a", " 5", "1e3", "$FF", "a", ".", "1,5", "-"}) EXPECT_FALSE(IsNumericText(no)) << no;
  EXPECT_EQ(FormatGeneral(3.5, '.'), "3.5");
  // The binary sum is slightly above 0.3; fifteen significant digits round that excess away.
  EXPECT_EQ(FormatGeneral(0.1 + 0.2, '.'), "0.3");
  EXPECT_EQ(FormatGeneral(1.0 / 3, '.'), "0.333333333333333");
  EXPECT_EQ(FormatGeneral(8, '.'), "8");
  EXPECT_EQ(FormatGeneral(0.25, ','), "0,25");
  EXPECT_EQ(FormatGeneral(1e20, '.'), "1E20");
  EXPECT_EQ(FormatGeneral(0.00001, '.'), "1E-5");
  EXPECT_EQ(FormatGeneral(0.0001, '.'), "0.0001");
  EXPECT_EQ(FormatGeneral(-2.5, '.'), "-2.5");
  EXPECT_EQ(FormatGeneral(123456789012345.0, '.'), "123456789012345");
}

TEST(ParamSplit, PositionalAndDelimited) {
  auto p = SplitPositional("a,b,c,d", 3);
  ASSERT_EQ(p.size(), 3u);
  // The limit of 3 leaves the last parameter whole, with its comma.
  EXPECT_EQ(p[2], "c,d");
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitDelimited("a,,b,"), (V{"a", "", "b", ""}));
  EXPECT_EQ(SplitDelimited("\"x,y\",z"), (V{"x,y", "z"}));
  EXPECT_EQ(SplitDelimited("\"say \"\"hi\"\"\""), (V{"say \"hi\""}));
  // The closing quote ends the field even without a comma, so b starts a new one.
  EXPECT_EQ(SplitDelimited("\"a\"b,c"), (V{"a", "b", "c"}));
  EXPECT_EQ(SplitDelimited(""), (V{""}));
}

TEST(ParamSplit, BracedWholeParametersHideTheirCommas) {
  // Each hidden comma becomes \COMMA\, leaving only the comma before r to separate parameters.
  EXPECT_EQ(PreprocessBracedParams("{Copy(%s%,1,2)},r"), "{Copy(%s%\\COMMA\\1\\COMMA\\2)},r");
  // Braces count only when they enclose the whole parameter; text before or after them leaves the
  // commas as they are.
  EXPECT_EQ(PreprocessBracedParams("x={Copy(%s%,1,2)}"), "x={Copy(%s%,1,2)}");
  EXPECT_EQ(PreprocessBracedParams("a,{1,2},{3}"), "a,{1\\COMMA\\2},{3}");
  EXPECT_EQ(PreprocessBracedParams("{a,b}x,c"), "{a,b}x,c");
}

}  // namespace
}  // namespace tw
