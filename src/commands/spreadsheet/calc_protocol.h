// The line format between the engine and the Calc helper: tab-separated fields, escaped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tw::spreadsheet {

// Tab, line feed, carriage return and backslash become \t, \n, \r and \\.
std::string EscapeField(std::string_view text);
// The fields of one line (without its line end), each unescaped.
std::vector<std::string> SplitLine(std::string_view line);
// The request line for these fields, with its line end.
std::string JoinLine(const std::vector<std::string>& fields);

}  // namespace tw::spreadsheet
