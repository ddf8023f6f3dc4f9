// Data of the easy-pattern translator: the keyword table and the ASCII-to-EBCDIC table.
#pragma once

#include <span>
#include <string_view>

namespace tw {

// One row of the keyword table. sub_type 0: a character-class fragment that can be combined
// with others inside one class; sub_type 1: a complete sub-pattern or a word the grammar handles.
struct EasyPatternKeyword {
  std::string_view keyword;
  std::string_view reg_expr;
  int sub_type;
  bool is_quantifier;
};

// All rows in lookup order; names compare without regard to ASCII case.
std::span<const EasyPatternKeyword> EasyPatternKeywords();

// First row whose name equals `word` ignoring ASCII case, nullptr when there is none.
const EasyPatternKeyword* FindEasyPatternKeyword(std::string_view word);

// The value stored for "char" and its synonyms: the grammar reads it as "any character".
std::string_view EasyPatternAnyCharMarker();

// The conversion of the POSIX dd utility's "ebcdic" option, indexed by character code.
unsigned char AsciiToEbcdic(unsigned char c);

}  // namespace tw
