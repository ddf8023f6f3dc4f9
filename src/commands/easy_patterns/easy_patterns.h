// Easy patterns: a readable keyword language that the RegEx command translates into a PCRE2
// regular expression, e.g. 'Total: [1 or more digits] [optional "EUR"]'.
#pragma once

#include <string>
#include <string_view>

namespace tw {

// Translates an easy pattern. On success returns true with the regular expression in `regex`
// (meant to be compiled caseless, dot-all and in UTF mode); on failure returns false, clears
// `regex` and puts the message in `error`: "Line: <n> <message>, found <token>", where n counts
// the pattern's lines from 1, or the bare "Invalid group name [<word>]".
bool TranslateEasyPattern(std::string_view pattern, std::string& regex, std::string& error);

}  // namespace tw
