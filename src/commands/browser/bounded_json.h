// Reading JSON that a browser sends: nesting is bounded, so that a hostile or broken answer can
// neither exhaust the stack of the code that copies or walks the value nor be taken half-read.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace tw::browser {

// Objects and arrays nested deeper than this are refused. Real answers of the debugging
// protocol stay far below; copying a value recurses once per level.
constexpr int kMaxJsonDepth = 512;

// The value in `text`; a discarded value when it is no JSON. `tooDeep` tells whether something
// was nested deeper than kMaxJsonDepth: what lies deeper is left out of the value, which must
// then not be taken for the answer. The parser itself never recurses.
nlohmann::json ParseBoundedJson(std::string_view text, bool& tooDeep);

}  // namespace tw::browser
