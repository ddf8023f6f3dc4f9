// Splitting a handler's parameter text: positional fields or a delimited list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tw {

// Number of "," characters in the text, inside quotes and braces included.
size_t CountCommas(std::string_view params);

// Positional: cuts at the first `maxFields - 1` commas; the last field takes the rest of the
// text, commas included. Fewer fields come back when the text has fewer commas.
std::vector<std::string> SplitPositional(std::string_view params, size_t maxFields);

// Delimited list: every comma separates (blanks and empty fields kept, a trailing comma gives
// a last empty field); a field starting with a double quote runs to the matching closing quote
// (a doubled quote stands for one) and loses its quotes; text after a closing quote and before
// the next comma starts a field of its own.
std::vector<std::string> SplitDelimited(std::string_view params);

}  // namespace tw
