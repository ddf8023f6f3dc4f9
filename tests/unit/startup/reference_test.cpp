// The command reference against the engine: the command table, recognition, the registered
// handlers, `--commands` and `help` must all say what the data in reference/ says.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "interp/command_table.h"
#include "interp/handler_registry.h"
#include "interp/recognition.h"
#include "startup/help_verb.h"
#include "startup/reference_data.h"
#include "unit/startup/run_program.h"

namespace tw::startup {
namespace {

// Compares both ways: every entry marked as in the table must name a known command, and every
// command must have an entry. Only the two loops together show that the sets are equal.
TEST(Reference, CoversTheCommandTableExactly) {
  std::map<std::string, const ReferenceEntry*> byCode;
  for (const ReferenceEntry& e : ReferenceEntries()) {
    if (!e.inTable) continue;
    // emplace refuses a code that is already there, so a second entry is reported instead of
    // silently replacing the first.
    EXPECT_TRUE(byCode.emplace(e.code, &e).second) << "code " << e.code << " has two entries";
    EXPECT_NE(FindCommand(e.code), nullptr) << e.code << " is in the reference but not in the command table";
  }
  for (const CommandDef& d : CommandTable()) {
    auto it = byCode.find(d.code);
    // Must be an ASSERT, since the lines below dereference the iterator.
    ASSERT_NE(it, byCode.end()) << "command " << d.code << " has no entry in reference/commands";
    EXPECT_EQ(it->second->minimum, d.minimum) << d.code;
    // A command counts as built only if it names a handler and that name is registered. An empty
    // name is ruled out before the lookup.
    const bool registered = *d.handler && Handlers().Find(d.handler) != nullptr;
    EXPECT_EQ(it->second->built, registered) << d.code << ": the reference says " << (it->second->built ? "built" : "not built")
                                             << ", the handler registry disagrees";
  }
}

TEST(Reference, LoopCommandsAreNotInTheTable) {
  for (const ReferenceEntry& e : ReferenceEntries())
    if (!e.inTable) EXPECT_EQ(FindCommand(e.code), nullptr) << e.code << " is in the table; drop 'table: no'";
}

// Every keyword, written as scripts write it, is recognised as its entry's code.
TEST(Reference, EveryKeywordRecognisesToItsCode) {
  for (const ReferenceEntry& e : ReferenceEntries()) {
    for (const std::string& k : KeywordsOf(e)) {
      EXPECT_EQ(Recognise(k + ">x"), e.code) << k;
      // Leading blanks and an empty parameter must not change what is recognised.
      EXPECT_EQ(Recognise("  " + k + ">"), e.code) << k;
    }
    // The example is a script line; it must run the command it illustrates.
    if (*e.example) EXPECT_EQ(Recognise(e.example), e.code) << e.example;
  }
}

TEST(Reference, FamiliesAreKnownAndNotEmpty) {
  std::set<std::string> names;
  for (const ReferenceFamily& f : ReferenceFamilies()) {
    names.insert(f.name);
    // `tarnwick help NAME` looks for a keyword first: a family named like one could not be listed.
    EXPECT_EQ(FindReference(f.name), nullptr) << "the family " << f.name << " is named like a command";
  }
  std::map<std::string, int> count;
  for (const ReferenceEntry& e : ReferenceEntries()) {
    EXPECT_TRUE(names.count(e.family)) << e.code << " names the unknown family " << e.family;
    ++count[e.family];
    // rfind with position 0 tests for a prefix: the entry's text has to open with its first
    // keyword.
    EXPECT_EQ(std::string(e.text).rfind(KeywordsOf(e).front(), 0), 0u) << "the entry of " << e.code;
  }
  // A family that no entry names gets a count of 0 from operator[] here, so it fails the check
  // instead of being passed over.
  for (const std::string& n : names) EXPECT_GT(count[n], 0) << n;
}

TEST(Reference, FindsByKeywordInAnyCaseAndByCode) {
  struct Case {
    const char* word;
    const char* code;  // nullptr: no entry
  };
  // SOWritLn has no entry although the engine would run it as SOWrite by its first letters, as the
  // help cases below show. The lookup wants a whole keyword or code and ignores only case.
  const Case cases[] = {
      {"Send", "SEN"},       {"sendkeys", "SEN"},   {"SEN", "SEN"},      {"sen", "SEN"},
      {"GetFileList", "GFL"}, {"FileDate", "FDT"},  {"StringReplace", "STR"}, {"RPL", "RPL"},
      {"endwhile", "END"},   {"If", "IF>"},         {"SOWritLn", nullptr}, {"", nullptr},
  };
  for (const Case& c : cases) {
    const ReferenceEntry* e = FindReference(c.word);
    if (!c.code) {
      EXPECT_EQ(e, nullptr) << c.word;
    } else {
      ASSERT_NE(e, nullptr) << c.word;
      EXPECT_STREQ(e->code, c.code) << c.word;
    }
  }
}

// getline drops the line ends, and a final line end adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// `--commands` prints one line per table command: code, built or not-built, minimum, keywords.
TEST(Reference, CommandsListingAgreesWithTheTableAndTheData) {
  test::ProgramOutcome r = test::RunProgram({TARNWICK_BINARY, "--commands"}, "/");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Only lines with a three-character code followed by two blanks are taken as entries, so
  // headings and the like are skipped. The comparison of sizes afterwards catches an entry that
  // was lost this way or one too many.
  std::map<std::string, std::string> lineOf;
  for (const std::string& l : Lines(r.out))
    if (l.size() > 4 && l[3] == ' ' && l[4] == ' ') EXPECT_TRUE(lineOf.emplace(l.substr(0, 3), l).second) << l;
  EXPECT_EQ(lineOf.size(), CommandTable().size());
  for (const CommandDef& d : CommandTable()) {
    ASSERT_TRUE(lineOf.count(d.code)) << d.code;
    std::istringstream fields(lineOf[d.code]);
    std::string code, state, minWord;
    int minimum = -1;
    // minWord takes up the label in front of the number, which would otherwise stop the number
    // from being read.
    fields >> code >> state >> minWord >> minimum;
    std::string keywords;
    // Skips the padding first, then takes the rest of the line whole, because the keyword list
    // itself contains blanks.
    std::getline(fields >> std::ws, keywords);
    const ReferenceEntry* e = FindTableReference(d.code);
    ASSERT_NE(e, nullptr) << d.code;
    EXPECT_EQ(state, Handlers().Find(d.handler) ? "built" : "not-built") << d.code;
    EXPECT_EQ(minimum, d.minimum) << d.code;
    std::string expected;
    // Builds the list in the order of the data, with ", " between keywords and none before the
    // first, so the order in the listing is checked too.
    for (const std::string& k : KeywordsOf(*e)) expected += (expected.empty() ? "" : ", ") + k;
    EXPECT_EQ(keywords, expected) << d.code;
  }
}

struct HelpCase {
  std::vector<std::string> args;
  int exitCode;
  const char* inOut;  // text standard output must contain ("" for none)
  const char* inErr;  // text standard error must contain ("" for none)
};

// Help accepts a keyword in any case, with or without '>', a code, or a name that lists several
// commands. An unknown word or more than one word gives 2, with the suggestions or the usage on
// standard error.
TEST(Reference, HelpVerb) {
  const HelpCase cases[] = {
      {{"help"}, 0, "Keys and mouse (keys_mouse):", ""},
      {{"help"}, 0, "CopyFile", ""},
      {{"help", "copyfile"}, 0, "CopyFile>source,target\n  (code COP, at least 2 parameters", ""},
      {{"help", "COP"}, 0, "CF_RESULT_CODE", ""},
      {{"help", "Send>"}, 0, "Send>text", ""},
      {{"help", "Label"}, 0, "handled by the run loop", ""},
      {{"help", "CRX"}, 0, "not built yet", ""},
      {{"help", "Files"}, 0, "  GetFileList              Lists the files matching a mask.", ""},
      {{"help", "regex_encodings"}, 0, "(not built yet) Has no handler in this engine;", ""},
      {{"help", "SOWritLn"}, 2, "", "runs SOWrite (code SOW), recognised by its first letters"},
      {{"help", "SOWritLn"}, 2, "", "Did you mean: SOWriteLn"},
      {{"help", "CopyFiel"}, 2, "", "CopyFile"},
      {{"help", "Xyzzy"}, 2, "", "\"Xyzzy>...\" does nothing"},
      {{"help", "Send", "Wait"}, 2, "", "usage: tarnwick help"},
  };
  for (const HelpCase& c : cases) {
    std::vector<std::string> argv = {TARNWICK_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    test::ProgramOutcome r = test::RunProgram(argv, "/");
    std::string shown = c.args.size() > 1 ? c.args[1] : "";
    EXPECT_EQ(r.exitCode, c.exitCode) << shown << "\n" << r.err;
    // An empty expected text is found at position 0 of any output, so it demands nothing. That
    // standard output is really empty is checked only for the failing rows, at the end of the
    // loop.
    EXPECT_NE(r.out.find(c.inOut), std::string::npos) << shown << ":\n" << r.out;
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << shown << ":\n" << r.err;
    if (c.exitCode != 0) EXPECT_EQ(r.out, "") << shown;
  }
}

// The second argument limits the number of results, so with 1 only the closest keyword can come
// back: one letter missing in the first case, only the case of letters different in the second.
TEST(Reference, NearKeywordsPutsTheClosestFirst) {
  EXPECT_EQ(NearKeywords("WaitWindowOpn", 1), std::vector<std::string>{"WaitWindowOpen"});
  EXPECT_EQ(NearKeywords("readln", 1), std::vector<std::string>{"ReadLn"});
  // With room for five there is still no result: words too far from every keyword are left out,
  // not offered as the best of a bad lot.
  EXPECT_TRUE(NearKeywords("Qqqqqqqqqq", 5).empty());
}

}  // namespace
}  // namespace tw::startup
