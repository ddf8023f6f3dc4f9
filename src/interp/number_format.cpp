// Number texts: the process's separators, the general float format and the numeric-text rule.
#include "interp/number_format.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "interp/text.h"

namespace tw {

namespace {
// Converts between numbers and text in both directions. FormatGeneral rounds to 15 significant
// digits and lays them out in plain or exponent form, while the parsers accept a text only when
// all of it is used and leave their output untouched on failure. NumericValue puts the stricter
// language rule in front of TryTextToFloat and fixes the separator as ".", so the process-wide
// separators held here do not affect it.
char g_decimal = '.';
char g_thousand = ',';
}  // namespace

char NumberFormat::decimal() { return g_decimal; }
char NumberFormat::thousand() { return g_thousand; }
void NumberFormat::set_decimal(char c) { g_decimal = c; }
void NumberFormat::set_thousand(char c) { g_thousand = c; }

std::string FormatGeneral(double v, char dec) {
  // Whole numbers of up to 15 digits print as they are.
  if (v == std::trunc(v) && std::fabs(v) < 1e15) {
    // Negative zero compares equal to 0 as well, so it prints without a sign.
    if (v == 0) return "0";
    return std::to_string(static_cast<int64_t>(v));
  }
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (v == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", v);  // d.dddddddddddddde±xx: 15 significant digits
  std::string s(buf);
  size_t epos = s.find('e');
  // The exponent decides the layout below: 1234.5 gives "1.23450000000000e+03", so exp is 3.
  int exp = std::atoi(s.c_str() + epos + 1);
  std::string mant = s.substr(0, epos);
  bool neg = false;
  if (!mant.empty() && mant[0] == '-') {
    neg = true;
    mant.erase(0, 1);
  }
  // Collecting digits alone drops whatever decimal point snprintf wrote; the separator is put back
  // from `dec`.
  std::string digits;
  for (char c : mant)
    if (c >= '0' && c <= '9') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = neg ? "-" : "";
  // Exponents -4 to 14 are written out in full: 0.0001 stays "0.0001", while 0.00001 becomes
  // "1E-5".
  if (exp >= 15 || exp < -4) {
    out += digits[0];
    if (digits.size() > 1) {
      out += dec;
      out += digits.substr(1);
    }
    out += 'E';
    out += std::to_string(exp);
  } else if (exp < 0) {
    out += '0';
    out += dec;
    // For 0.0025 exp is -3, so two zeros go between the separator and the digits "25".
    out += std::string(static_cast<size_t>(-exp - 1), '0');
    out += digits;
  } else {
    size_t intLen = static_cast<size_t>(exp) + 1;
    // Rounding can leave a fraction with no decimals: 99999.99999999999 becomes digits "1" with
    // exp 5 and needs five zeros to print "100000".
    if (digits.size() <= intLen) {
      out += digits + std::string(intLen - digits.size(), '0');
    } else {
      out += digits.substr(0, intLen);
      out += dec;
      out += digits.substr(intLen);
    }
  }
  return out;
}

bool TryTextToFloat(std::string_view s, char dec, double& out) {
  s = TrimBlanks(s);
  if (s.empty()) return false;
  {
    // Short whole numbers are exact without strtod.
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    // Fifteen digits fit both int64_t and the 53-bit mantissa of a double, so neither step loses
    // anything.
    if (s.size() > i && s.size() - i <= 15) {
      int64_t v = 0;
      size_t k = i;
      for (; k < s.size() && s[k] >= '0' && s[k] <= '9'; ++k) v = v * 10 + (s[k] - '0');
      if (k == s.size()) {
        out = s[0] == '-' ? -static_cast<double>(v) : static_cast<double>(v);
        return true;
      }
    }
  }
  std::string norm;
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') norm += s[i++];
  bool digits = false, seenDec = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      norm += c;
      digits = true;
    } else if (c == dec && !seenDec) {
      norm += '.';
      seenDec = true;
    } else {
      break;
    }
  }
  // Rejects a lone sign or separator, yet ".5" and "5." pass.
  if (!digits) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    norm += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) norm += s[i++];
    bool expDigits = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      norm += s[i];
      expDigits = true;
    }
    if (!expDigits) return false;
  }
  if (i != s.size()) return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(norm.c_str(), &end);
  // A value too large for a double, such as "1e999", counts as a failed conversion.
  if (end == norm.c_str() || std::isinf(v)) return false;
  out = v;
  return true;
}

bool NumericValue(std::string_view s, double& value) {
  if (s.empty()) return false;
  // This turns away ".5", which TryTextToFloat would take.
  if (s.size() > 1 && !(s[0] == '+' || s[0] == '-' || (s[0] >= '0' && s[0] <= '9'))) return false;
  for (size_t i = 1; i < s.size(); ++i)
    if (s[i] == 'E' || s[i] == 'e') return false;
  // TryTextToFloat trims blanks, so "5 " must be refused before it gets there.
  if (IsBlank(s[0]) || IsBlank(s.back())) return false;
  return TryTextToFloat(s, '.', value);
}

bool IsNumericText(std::string_view s) {
  double v;
  return NumericValue(s, v);
}

bool TryTextToInt64(std::string_view s, int64_t& out) {
  if (s.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i >= s.size()) return false;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c < '0' || c > '9') return false;
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, since v * 10 + d would wrap silently in unsigned arithmetic.
    if (v > (std::numeric_limits<uint64_t>::max() - d) / 10) return false;
    v = v * 10 + d;
  }
  if (neg) {
    // The negative range reaches one further, so a magnitude of 9223372036854775808 is allowed
    // here but not below.
    if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1) return false;
    // Negating while still unsigned avoids signed overflow for the lowest value.
    out = static_cast<int64_t>(0 - v);
  } else {
    if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    out = static_cast<int64_t>(v);
  }
  return true;
}

}  // namespace tw
