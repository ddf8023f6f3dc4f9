// The class words scripts name controls by, and the accessible roles each stands for.
#pragma once

#include <string_view>

namespace tw::controls {

// True when a control of accessible role `role` (as AT-SPI spells it: "push button") is of the
// class the script wrote. A class word of the table (any case: "Button", "Edit", "ListBox",
// "SysTreeView32", "check box" ...) stands for its roles; any other text matches the roles whose
// name starts with it, ignoring case ("push" matches "push button"); an empty text matches
// every control.
bool ClassMatches(std::string_view classText, std::string_view role);

struct ClassWord {
  const char* word;
  const char* roles;  // role names separated by "|"
};
// The table, in the order the README shows it.
extern const ClassWord kClassWords[];
extern const int kClassWordCount;

}  // namespace tw::controls
