// The base of every expression node, its default conversions, and the literal nodes.
#include "interp/expression/node.h"

#include <cmath>
#include <limits>

#include "interp/expression/messages.h"
#include "interp/number_format.h"

namespace tw::expr {

// Gives nodes their fallback reads: a node overrides the read of its own type, and the virtual
// calls here reach it through conversions. A Boolean read as float goes from AsFloat to AsInteger
// to AsBoolean and ends as 0 or 1. Reads with no conversion report and return an empty value,
// except AsString on a String node, which throws. The helpers at the end raise on float values
// that are out of range or not a number.
std::string TExpression::AsString() {
  switch (Type()) {
    case ExprType::Object: {
      ScriptObject* obj = AsObject();
      return obj ? obj->ClassName() : std::string();
    }
    case ExprType::String:
      Fail(msg::kCannotReadString, {ClassName()});
    case ExprType::Float:
      return FormatGeneral(AsFloat(), NumberFormat::decimal());
    case ExprType::Integer:
      return std::to_string(AsInteger());
    case ExprType::Enumerated:
      Report(msg::kNoTypeInfo, {ClassName()});
      return std::string();
    case ExprType::Boolean:
      return AsBoolean() ? "TRUE" : "FALSE";
  }
  return std::string();
}

double TExpression::AsFloat() {
  switch (Type()) {
    case ExprType::Integer:
    case ExprType::Enumerated:
    case ExprType::Boolean:
      return static_cast<double>(AsInteger());
    default:
      Report(msg::kCannotReadFloat, {ClassName()});
      return 0;
  }
}

int64_t TExpression::AsInteger() {
  if (Type() == ExprType::Boolean) return AsBoolean() ? 1 : 0;
  Report(msg::kCannotReadInteger, {ClassName()});
  return 0;
}

bool TExpression::AsBoolean() {
  Report(msg::kCannotReadBoolean, {ClassName()});
  return false;
}

ScriptObject* TExpression::AsObject() {
  Report(msg::kCannotReadObject, {ClassName()});
  return nullptr;
}

double CheckedFloat(double v) {
  if (std::isnan(v)) Fail(msg::kInvalidFloatOp);
  if (std::isinf(v)) Fail(msg::kFloatOverflow);
  return v;
}

int64_t FloatToInt64(double v) {
  // 2^63 is exactly representable; the valid range is [-2^63, 2^63).
  constexpr double kLimit = 9223372036854775808.0;
  // Written as a negation so that NaN, for which both comparisons are false, fails too.
  if (!(v >= -kLimit && v < kLimit)) Fail(msg::kInvalidFloatOp);
  return static_cast<int64_t>(v);
}

double PowerOf(double x, double y) {
  if (x < 0) Fail(msg::kInvalidFloatOp);
  // Tested whatever the exponent, so 0^0 and 0^2 raise as well.
  if (x == 0) Fail(msg::kFloatZeroDivide);
  // Extended precision keeps whole powers whole: 2^3 is 8, not 7.999999999999998.
  long double r = std::exp(std::log(static_cast<long double>(x)) * static_cast<long double>(y));
  // Must come before the narrowing, since converting a long double beyond the range of double is
  // undefined.
  if (r > static_cast<long double>(std::numeric_limits<double>::max())) Fail(msg::kFloatOverflow);
  return CheckedFloat(static_cast<double>(r));
}

}  // namespace tw::expr
