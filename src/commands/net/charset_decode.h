// Turning a response body into the engine's UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace tw::net {

// The charset parameter of a Content-Type header value ("text/html; charset=ISO-8859-1"),
// without quotes; empty when none is named.
std::string CharsetOfContentType(std::string_view contentType);

// Decodes `body` from `charset` (any name iconv knows) to UTF-8. With an empty or unknown
// charset, text that is valid UTF-8 stays as it is and other bytes are read as Windows-1252, as
// the engine reads any outside text; a byte the charset cannot decode is read the same way.
std::string DecodeBody(std::string_view body, std::string_view charset);

}  // namespace tw::net
