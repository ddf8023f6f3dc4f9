// The reader of import files: which sections become commands, their argument counts and
// buffer flags, the life-cycle functions, and files in other encodings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/libraries/import_file.h"

namespace tw::libraries {
namespace {

std::string Describe(const ImportFile& f) {
  std::string out = "init=" + f.initialization + " final=" + f.finalization + " term=" + f.terminate + "\n";
  for (const ImportedCommand& c : f.commands) {
    out += c.name + ":" + c.functionName + "/" + std::to_string(c.parms);
    for (bool b : c.bufferResult) out += b ? " R" : " -";
    out += "\n";
  }
  return out;
}

// ASCII text as UTF-16LE bytes after their byte-order mark.
std::string Utf16LeWithBom(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

TEST(ImportFile, ReadsSectionsAsTheEngineReadsIni) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"life-cycle sections in any case are no commands",
       "[initialization]\nFunctionName=a\n[FINALIZATION]\nFunctionName = b \n[Terminate]\nFunctionName=c\n",
       "init=a final=b term=c\n"},
      {"commands in file order, with their counts and buffer flags",
       "[Greet]\nFunctionName=greet\nParms=3\nParm1=BUFFER\nParm1_EOL=RESULT\nParm2=BUFFER\nparm3=buffer\nPARM3_EOL=result\n"
       "[Add]\nFunctionName=add\nParms=2\n",
       "init= final= term=\nGreet:greet/3 R - R\nAdd:add/2 - -\n"},
      {"Parms missing, negative, not a number, too large, or with trailing text",
       "[A]\nFunctionName=a\n[B]\nFunctionName=b\nParms=-2\n[C]\nFunctionName=c\nParms=two\n"
       "[D]\nFunctionName=d\nParms=99999999999\n[E]\nFunctionName=e\nParms=1 argument\n",
       "init= final= term=\nA:a/0\nB:b/0\nC:c/0\nD:d/0\nE:e/1 -\n"},
      {"a repeated section is one command; lookups read the first",
       "[Twice]\nFunctionName=first\nParms=1\n[twice]\nFunctionName=second\nParms=2\n",
       "init= final= term=\nTwice:first/1 -\n"},
      {"broken headers, comments and stray lines add nothing",
       "[Broken\nFunctionName=x\n; [Commented]\njunk line\n  [ Spaced ]  \nFunctionName=s\nParms=1\n",
       "init= final= term=\nSpaced:s/1 -\n"},
      {"CR line ends and a byte-order mark", "\xEF\xBB\xBF[Cr]\rFunctionName=cr\rParms=1\r",
       "init= final= term=\nCr:cr/1 -\n"},
      {"UTF-16 with its byte-order mark",
       Utf16LeWithBom("[U]\nFunctionName=u\nParms=1\n"),
       "init= final= term=\nU:u/1 -\n"},
      {"empty input", "", "init= final= term=\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(ReadImportFile(c.text)), c.expected) << c.what;
}

}  // namespace
}  // namespace tw::libraries
