// The keywords scripts write for each command code, used to tell a command name written in
// full from one the engine only recognises by its first letters.
#pragma once

#include <span>
#include <string_view>

namespace tw::check {

// The keywords of `code` (first the usual one); empty when the code's keywords are not known.
std::span<const char* const> KeywordsOf(std::string_view code);

// The code whose keyword `word` is (compared without regard to case); empty when none.
std::string_view CodeOfKeyword(std::string_view word);

}  // namespace tw::check
