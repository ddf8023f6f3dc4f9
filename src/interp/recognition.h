// Command recognition: a script line's three-character command code, and the split of a line
// into command word and parameter text. Pure functions of the line's text.
#pragma once

#include <string>
#include <string_view>

namespace tw {

// The line's command code: its first three characters after leading blanks, upper-cased,
// refined by the keyword table ('WaitWindowOpen>x' gives "WWO", 'If>x=1' gives "IF>").
std::string Recognise(std::string_view line);

struct SplitLine {
  std::string word;    // the command word
  std::string params;  // the parameter text, blanks kept
};

// Text before the first ">" and after it; without ">", the text after the first blank (or the
// whole text) is the parameter text and the whole line the command word.
SplitLine Split(std::string_view line);

// The parameter text alone (what Split returns in `params`).
std::string ParamText(std::string_view line);

}  // namespace tw
