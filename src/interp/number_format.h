// Number texts: the process's separators, the general float format and the numeric-text rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

// Process-wide number format settings; scripts change them by assigning DECIMAL_SEPARATOR and
// THOUSAND_SEPARATOR. They start as "." and ",".
struct NumberFormat {
  static char decimal();
  static char thousand();
  static void set_decimal(char c);
  static void set_thousand(char c);
};

// The general format with 15 significant digits: "3.5", "0.3", "1E20", "1E-5", using the
// given decimal separator.
std::string FormatGeneral(double v, char decimalSeparator);
inline std::string FormatGeneral(double v) { return FormatGeneral(v, NumberFormat::decimal()); }

// Strict text-to-float: optional leading/trailing blanks, sign, digits with at most one
// decimal separator, optional exponent. Nothing else may be left over.
bool TryTextToFloat(std::string_view s, char decimalSeparator, double& out);

// The language's numeric-text rule: non-empty; when longer than one character it starts with
// "+", "-" or a digit; no "E"/"e" at the second position or later; converts completely with
// "." as decimal separator.
bool IsNumericText(std::string_view s);
// IsNumericText, and when it holds, the number the text stands for (one pass instead of two).
bool NumericValue(std::string_view s, double& value);

// Signed 64-bit parse of a whole decimal integer text (optional sign), false when not one.
bool TryTextToInt64(std::string_view s, int64_t& out);

}  // namespace tw
