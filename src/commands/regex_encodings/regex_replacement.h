// The replacement text of the RegEx command: group references and escapes, parsed once and
// expanded for every match.
//
//   $n, $nn...   group n when the pattern has that many groups, otherwise a literal "$"
//   $<name>      the named group; $name (letters, digits, "_") likewise; a literal "$" when the
//                pattern has no group of that name
//   $ + other    a literal "$"
//   \a \b \e \f \n \r \t \v   the codes 7, 8, 27, 12, 10, 13, 9, 11
//   \xH, \xHH    the character of that Windows-1252 code ("\x" without digits: code 0)
//   \ + other    that character; a final lone "\" stays
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/regex_encodings/regex_engine.h"

namespace tw {

class RegexReplacement {
 public:
  // Parses `text` against the groups of `regex`.
  RegexReplacement(std::string_view text, const Regex& regex);

  // Appends the replacement for `match` of `subject` to `out`.
  void AppendExpansion(std::string_view subject, const RegexMatch& match, std::string& out) const;

 private:
  struct Piece {
    int group;  // -1: literal text
    std::string text;
  };
  void AddLiteral(std::string_view s);
  void AddGroup(int n);
  std::vector<Piece> m_pieces;
};

}  // namespace tw
