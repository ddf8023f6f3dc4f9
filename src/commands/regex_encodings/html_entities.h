// HTML entities of the HTMLEncode and HTMLDecode commands.
#pragma once

#include <string>
#include <string_view>

namespace tw {

// Replaces the double quote, "&", "<" and ">" by "&quot;", "&amp;", "&lt;" and "&gt;".
std::string HtmlEncode(std::string_view text);

// Turns "&amp;", "&lt;", "&gt;", "&quot;" and numeric references "&#...;" back into characters;
// every other "&" stays as it is. See the .cpp for how a numeric reference is read.
std::string HtmlDecode(std::string_view text);

}  // namespace tw
