// Upper and lower case of whole texts, letter by letter, under the process's LC_CTYPE rules.
#pragma once

#include <string>
#include <string_view>

namespace tw {

// Every letter of the UTF-8 text mapped to upper (lower) case, one code point to one code point,
// by the case tables of the process's LC_CTYPE locale; under the C/POSIX locale, or when that
// locale has no Unicode tables, by those of C.UTF-8 (all letters, not only ASCII). Bytes that are
// not UTF-8 pass unchanged.
std::string UpperText(std::string_view s);
std::string LowerText(std::string_view s);

}  // namespace tw
