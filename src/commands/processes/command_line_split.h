// Splitting one command-line text into program arguments, the way programs on the desktop
// platform the language comes from receive theirs. No shell is involved: no variables, no
// globbing, no redirection.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tw {

// Splits a whole command line; the first element is the program.
//
// The program name follows its own rule: when the text starts with a double quote it runs to
// the next double quote (quotes removed, backslashes kept as they are); otherwise it runs to the
// first blank (space or tab). Leading blanks are skipped. The rest is split by SplitArguments.
// An empty or all-blank text gives no elements.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Splits an argument text (everything after the program name):
// - blanks (space, tab) outside a quoted part separate arguments; runs of them count as one;
// - a double quote starts or ends a quoted part and is removed; "" stands for an empty argument;
// - 2n backslashes followed by a double quote give n backslashes, and the quote acts as above;
//   2n+1 backslashes followed by a double quote give n backslashes and a literal quote;
//   backslashes not followed by a double quote are literal;
// - in a run of plain double quotes every third one is a literal quote; so inside a quoted part
//   "" gives one literal quote and ends the quoted part ('"a""b c"' gives 'a"b' and 'c').
std::vector<std::string> SplitArguments(std::string_view arguments);

}  // namespace tw
