// The checker's keyword list agrees with the engine: every keyword it lists is recognised as the
// code it is listed under, and every code of the command table that has keywords is reachable.
#include <gtest/gtest.h>

#include <set>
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
  // The codes whose keywords are not known: their lines get no prefix warning.
  const std::set<std::string> kUnnamed = {"GAC", "GHL", "CRX", "ICO", "RPL", "MNU", "TBR",
                                          "ISC", "XRF", "FI2", "IEG", "IET", "IEW"};
  std::set<std::string> unnamed;
  for (const CommandDef& d : CommandTable()) {
    checkCode(d.code);
    if (check::KeywordsOf(d.code).empty()) unnamed.insert(d.code);
  }
  EXPECT_EQ(unnamed, kUnnamed);
  for (const char* code : kLoopCodes) {
    EXPECT_FALSE(check::KeywordsOf(code).empty()) << code;
    checkCode(code);
  }
}

}  // namespace
}  // namespace tw
