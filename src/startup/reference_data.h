// The command reference compiled into the engine: every command's keywords, code, family and the
// entry `tarnwick help` prints. Generated from reference/ by scripts/gen_reference.py.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw::startup {

struct ReferenceFamily {
  const char* name;   // as in reference/commands/NAME.txt
  const char* title;  // for people
};

struct ReferenceEntry {
  const char* code;      // the three-character command code
  const char* keywords;  // as scripts write them, the usual one first, separated by "|"
  const char* family;
  int minimum;           // minimum parameter count
  bool built;            // this engine has the command
  bool inTable;          // reached through the command table (false: the run loop handles it)
  const char* summary;   // one line
  const char* example;   // one script line, "" when the entry has none
  const char* text;      // the whole entry, formatted for a terminal
};

std::span<const ReferenceFamily> ReferenceFamilies();
std::span<const ReferenceEntry> ReferenceEntries();

// The keywords of an entry, the usual one first.
std::vector<std::string> KeywordsOf(const ReferenceEntry& entry);

// The entry one of whose keywords equals `word` (ignoring case), else the table entry with that
// code (ignoring case); nullptr when neither exists.
const ReferenceEntry* FindReference(std::string_view word);

// The entry of the command table's code `code` (exact case); nullptr when the data lacks it.
const ReferenceEntry* FindTableReference(std::string_view code);

}  // namespace tw::startup
