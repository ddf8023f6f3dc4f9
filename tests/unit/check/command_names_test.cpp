// The checker's keyword list agrees with the engine: every keyword it lists is recognised as the
// code it is listed under, and every code of the command table that has keywords is reachable.
#include <gtest/gtest.h>

#include <string>

#include "check/command_names.h"
#include "interp/command_table.h"
#include "interp/recognition.h"

namespace tw {
namespace {

TEST(CommandNames, EveryKeywordIsRecognisedAsItsCode) {
  const char* const kLoopCodes[] = {"IF>", "IFW", "IFE", "IFD", "IFC", "ELS", "END", "WHI", "GOT", "UNT", "GOS",
                                    "SRT", "SKI", "DIA", "VBS", "VBR", "VBE", "EXP", "L2V", "INC", "EXI", "GTR",
                                    "RDA", "ONE", "ADH", "ATH", "LAB", "REP"};
  auto checkCode = [](std::string_view code) {
    for (const char* keyword : check::KeywordsOf(code)) {
      EXPECT_EQ(Recognise(std::string(keyword) + ">x"), code) << keyword;
      EXPECT_EQ(check::CodeOfKeyword(keyword), code) << keyword << " is listed under two codes";
    }
  };
  // Every code of the command table has a keyword in the reference, so every line can be told
  // apart from one recognised only by its first letters.
  for (const CommandDef& d : CommandTable()) {
    EXPECT_FALSE(check::KeywordsOf(d.code).empty()) << d.code;
    checkCode(d.code);
  }
  for (const char* code : kLoopCodes) {
    EXPECT_FALSE(check::KeywordsOf(code).empty()) << code;
    checkCode(code);
  }
}

}  // namespace
}  // namespace tw
