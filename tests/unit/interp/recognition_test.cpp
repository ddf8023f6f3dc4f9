// Command codes and the split of lines into command word and parameter text.
#include <gtest/gtest.h>

#include "interp/recognition.h"

namespace tw {
namespace {

// Checks how a raw script line is understood, through two calls: Recognise, which turns the line
// into a short command code, and Split, which cuts it into command word and parameter text.
// Similar spellings stand side by side in the table, because one more letter, a blank or a missing
// > can select another command.
struct CodeCase {
  const char* line;
  const char* code;
};

TEST(Recognition, CodesFollowTheRefinementTable) {
  // A blank before > changes the result: WaitWindowOpen>Notepad* gives WWO, but WaitWindowOpen
  // >Notepad* gives WAI, the same code as Wait>1. In the same way IfFileExists gives IFE before >
  // and IFF before a blank.
  const CodeCase cases[] = {
      {"   send>abc", "SEN"},
      {"SENDKEYS>abc", "SEN"},
      {"WaitWindowOpen>Notepad*", "WWO"},
      {"WaitWindowOpen >Notepad*", "WAI"},
      {"Wait>1", "WAI"},
      {"WaitClipBoard", "WCB"},
      {"IfFileExists>c:\\x.txt", "IFE"},
      {"IfFileExists c:\\x.txt", "IFF"},
      {"If>x=1", "IF>"},
      {"Else", "ELS"},
      {"EndIf", "END"},
      {"GetTextInit>", "GTR"},
      {"GetTextReset>", "GTR"},
      {"GetWindowTextEx>", "GWE"},
      {"GetWindowText>", "GWT"},
      {"LibFuncW>", "LIW"},
      {"MoveFile>", "MOV"},
      {"MoveWindow>", "MVW"},
      {"Capture>", "CAP"},
      {"CapsOff", "COF"},
      {"XLGetCell>", "XGC"},
      {"XLGetSheetDims>", "XSD"},
      {"WriteLn>f,r,t", "WLN"},
      {"Write anything", "WLN"},
      {"ShutDownWindows>1", "SDW"},
      {"SOWriteLn>x", "SOL"},
      {"SOWrite>x", "SOW"},
      {"Timer>t", "TMR"},
      {"TimeAdd>", "TMA"},
      {"RegEx>", "RGX"},
      {"LabelToVar>a,b", "L2V"},
      {"Label>start", "LAB"},
      {"IEGetTagsByAttrib>", "IGA"},
      {"IEGetTags>", "IEG"},
      {"IETagEventByAttrib>", "ITE"},
      {"IETagEvent>", "IET"},
      {"// note", "// "},
      {"ab", "AB"},
      {"", ""},
      {"  \t ", ""},
  };
  for (const CodeCase& c : cases) EXPECT_EQ(Recognise(c.line), c.code) << c.line;
}

TEST(Recognition, SplitKeepsBlanksAndHandlesLinesWithoutGreaterThan) {
  SplitLine a = Split("Let>x= 1 ");
  EXPECT_EQ(a.word, "Let");
  EXPECT_EQ(a.params, "x= 1 ");
  // With neither > nor a blank to cut at, the whole line becomes the parameter text.
  EXPECT_EQ(Split("CapsOn").params, "CapsOn");
  EXPECT_EQ(Split("Let x=1").params, "x=1");
  // Only the first > cuts, so a later one stays in the parameters.
  EXPECT_EQ(Split("  If>a>b").params, "a>b");
}

}  // namespace
}  // namespace tw
