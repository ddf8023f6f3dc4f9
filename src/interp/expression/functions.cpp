// Function nodes: type casts, math and string functions, and the conditional IF.
#include "interp/expression/functions.h"

#include <cmath>
#include <numbers>

#include "interp/expression/messages.h"
#include "interp/number_format.h"
#include "interp/text.h"

namespace tw::expr {

// ---- TFunction

TFunction::TFunction(std::string name, std::vector<NodePtr> params)
    : m_name(std::move(name)), m_params(std::move(params)) {
  // The loop walks `m_params` because `params` was moved from in the initializer list and no
  // longer holds the nodes.
  for (const NodePtr& p : m_params.Nodes()) TakeDepthOf(*p);
}

TExpression& TFunction::Param(size_t i) {
  // The message counts arguments from 1 while `i` counts from 0: a missing Param(1) is reported as
  // argument 2. The raise has to come first, since the index below is not range-checked.
  if (!m_params.Has(i)) Fail(msg::kMissingParameter, {std::to_string(i + 1), m_name});
  return *m_params.Nodes()[i];
}

bool TFunction::ParamsReadableAs(size_t count, ExprType t) const {
  // The count is compared before the loop, which indexes the nodes unchecked. Surplus arguments
  // pass here, so callers that need an exact number compare Count() themselves.
  if (m_params.Count() < count) return false;
  for (size_t i = 0; i < count; ++i)
    if (!m_params.Nodes()[i]->CanReadAs(t)) return false;
  return true;
}

// ---- TTypeCast

TTypeCast::TTypeCast(std::string name, ExprType target, std::vector<NodePtr> params)
    : TFunction(std::move(name), std::move(params)), m_target(target) {
  // Both checks only report; the node is built all the same. TypeOf does not check its index, so
  // the count test has to stand before it.
  if (target == ExprType::Object && Params().Count() >= 1 && Params().TypeOf(0) != ExprType::Object)
    Report(msg::kTypeIncompatible, {TypeDisplayName(Params().TypeOf(0)), TypeDisplayName(target)});
  if (target == ExprType::Enumerated) Report(msg::kCannotCastEnumerated);
}

// Every reader below must test the result for nullptr. After the report it returns its neutral
// value (empty text, 0, false or no object), so a wrong argument count does not raise here.
TExpression* TTypeCast::Argument() {
  if (Params().Count() != 1) {
    Report(msg::kInvalidTypecast);
    return nullptr;
  }
  return &Param(0);
}

std::string TTypeCast::AsString() {
  // The conversion is done only in the reader that matches the cast's target; the other readers go
  // to the base class. INTEGER("5") read as text therefore starts in TExpression::AsString, not in
  // the code below.
  if (m_target != ExprType::String) return TExpression::AsString();
  TExpression* arg = Argument();
  return arg ? arg->AsString() : std::string();
}

double TTypeCast::AsFloat() {
  if (m_target != ExprType::Float) return TExpression::AsFloat();
  TExpression* arg = Argument();
  if (!arg) return 0;
  // Only a text argument needs parsing; an argument of another type supplies its own float form.
  if (arg->Type() != ExprType::String) return arg->AsFloat();
  std::string text = arg->AsString();
  double v = 0;
  // The decimal separator is fixed to a point. Text that does not convert is reported and read as
  // 0 instead of raising, so the rest of the expression is still evaluated.
  if (!TryTextToFloat(text, '.', v)) {
    Report(msg::kCannotConvertFloat, {text});
    return 0;
  }
  return v;
}

int64_t TTypeCast::AsInteger() {
  if (m_target != ExprType::Integer) return TExpression::AsInteger();
  TExpression* arg = Argument();
  if (!arg) return 0;
  switch (arg->Type()) {
    case ExprType::String: {
      std::string text = arg->AsString();
      int64_t v = 0;
      if (!TryTextToInt64(text, v)) {
        Report(msg::kCannotConvertInteger, {text});
        return 0;
      }
      return v;
    }
    case ExprType::Float:
      // The fraction is dropped toward zero: 2.9 gives 2 and -2.9 gives -2. ROUND is the function
      // that goes to the nearest integer.
      return FloatToInt64(std::trunc(arg->AsFloat()));
    default:
      return arg->AsInteger();
  }
}

bool TTypeCast::AsBoolean() {
  if (m_target != ExprType::Boolean) return TExpression::AsBoolean();
  TExpression* arg = Argument();
  if (!arg) return false;
  switch (arg->Type()) {
    case ExprType::String: {
      std::string text = arg->AsString();
      // Only the two words count, in upper or lower case. A text such as "1" is reported and read
      // as false, although the integer 1 casts to true.
      if (EqualsNoCase(text, "TRUE")) return true;
      if (EqualsNoCase(text, "FALSE")) return false;
      Report(msg::kCannotConvertBoolean, {text});
      return false;
    }
    case ExprType::Float:
      // A float counts as true by magnitude, with a small tolerance around zero: -0.5 is true,
      // 1e-31 is false.
      return std::fabs(arg->AsFloat()) > 1e-30;
    case ExprType::Integer:
      return arg->AsInteger() != 0;
    default:
      return arg->AsBoolean();
  }
}

ScriptObject* TTypeCast::AsObject() {
  if (m_target != ExprType::Object) return TExpression::AsObject();
  TExpression* arg = Argument();
  return arg ? arg->AsObject() : nullptr;
}

// ---- TMathExpression

TMathExpression::TMathExpression(std::string name, MathFunction fn, std::vector<NodePtr> params)
    : TFunction(std::move(name), std::move(params)), m_fn(fn) {}

// The type also decides which reader computes: TRUNC and ROUND are worked out in AsInteger, all
// others in AsFloat. Each reader hands the other group to the base class, so a new integer
// function must be added here as well as there.
ExprType TMathExpression::Type() const {
  return m_fn == MathFunction::Trunc || m_fn == MathFunction::Round ? ExprType::Integer
                                                                     : ExprType::Float;
}

// PI accepts any number of arguments because none is read; POWER needs exactly two and the rest
// exactly one, all readable as floats.
bool TMathExpression::ArgumentsValid() {
  switch (m_fn) {
    case MathFunction::Pi: return true;
    case MathFunction::Power:
      return Params().Count() == 2 && ParamsReadableAs(2, ExprType::Float);
    default:
      return Params().Count() == 1 && ParamsReadableAs(1, ExprType::Float);
  }
}

double TMathExpression::AsFloat() {
  if (Type() != ExprType::Float) return TExpression::AsFloat();
  // PI is answered before the first argument is read, because Param(0) raises when the list is
  // empty.
  if (m_fn == MathFunction::Pi) return std::numbers::pi;
  double x = Param(0).AsFloat();
  switch (m_fn) {
    case MathFunction::Abs: return std::fabs(x);
    case MathFunction::ArcTan: return std::atan(x);
    case MathFunction::Cos: return std::cos(x);
    case MathFunction::Sin: return std::sin(x);
    // EXP and SQR can leave the range of a double from ordinary finite input (the square of 1e200
    // would be 1e400), so their results go through CheckedFloat.
    case MathFunction::Exp: return CheckedFloat(std::exp(x));
    case MathFunction::Ln:
      // Zero and negative input fail with separate messages; std::log itself would quietly return
      // minus infinity or NaN.
      if (x < 0) Fail(msg::kInvalidFloatOp);
      if (x == 0) Fail(msg::kFloatZeroDivide);
      return std::log(x);
    // The fraction keeps the sign of `x`: -2.75 gives -0.75 here and -2 from INT, so the two parts
    // add up to `x` again.
    case MathFunction::Frac: return x - std::trunc(x);
    case MathFunction::Int: return std::trunc(x);
    case MathFunction::Sqr: return CheckedFloat(x * x);
    case MathFunction::Sqrt:
      if (x < 0) Fail(msg::kInvalidFloatOp);
      return std::sqrt(x);
    case MathFunction::Power: return PowerOf(x, Param(1).AsFloat());
    default: return 0;
  }
}

int64_t TMathExpression::AsInteger() {
  if (Type() != ExprType::Integer) return TExpression::AsInteger();
  double x = Param(0).AsFloat();
  if (m_fn == MathFunction::Trunc) return FloatToInt64(std::trunc(x));
  // Round half to even.
  double r = std::floor(x);
  // `r` is the floor, so `frac` lies in 0 to 1 for negative numbers too. 2.5 has floor 2, which is
  // even, and stays 2; 3.5 has floor 3 and becomes 4; -2.5 has floor -3, which is odd, and becomes
  // -2.
  double frac = x - r;
  if (frac > 0.5 || (frac == 0.5 && std::fmod(r, 2.0) != 0)) r += 1;
  return FloatToInt64(r);
}

// ---- TStringExpression

TStringExpression::TStringExpression(std::string name, StringFunction fn, std::vector<NodePtr> params)
    : TFunction(std::move(name), std::move(params)), m_fn(fn) {}

ExprType TStringExpression::Type() const {
  return m_fn == StringFunction::Pos || m_fn == StringFunction::Length ? ExprType::Integer
                                                                       : ExprType::String;
}

// COPY is stricter about its numbers than about its text: the first argument need only be readable
// as text, but position and count must have the type Integer, so a Float there is refused.
bool TStringExpression::ArgumentsValid() {
  switch (m_fn) {
    case StringFunction::Copy:
      return Params().Count() == 3 && ParamsReadableAs(1, ExprType::String) &&
             Params().TypeOf(1) == ExprType::Integer && Params().TypeOf(2) == ExprType::Integer;
    case StringFunction::Pos:
      return Params().Count() == 2 && ParamsReadableAs(2, ExprType::String);
    default:
      return Params().Count() == 1 && ParamsReadableAs(1, ExprType::String);
  }
}

namespace {

// A substring by 1-based code point position and count; a position below 1 starts at the first
// character, one past the end or a count below 1 gives an empty text.
std::string CopyText(std::string_view s, int64_t index, int64_t count) {
  // All arithmetic is in code points, not bytes, so a multi-byte character is never cut in half.
  const int64_t len = static_cast<int64_t>(CodePointCount(s));
  int64_t start = index < 1 ? 0 : index - 1;
  if (start >= len || count <= 0) return std::string();
  // Comparing with `len - start` avoids the sum `start + count`, which could overflow for a huge
  // count. For "hello", position 4 and count 10, `start` is 3 and the count shrinks to 2, giving
  // "lo". A position below 1 does not shorten the count: -2 with count 3 gives "hel".
  if (count > len - start) count = len - start;
  return CodePointSubstr(s, static_cast<size_t>(start), static_cast<size_t>(count));
}

}  // namespace

std::string TStringExpression::AsString() {
  if (Type() != ExprType::String) return TExpression::AsString();
  std::string s = Param(0).AsString();
  switch (m_fn) {
    case StringFunction::Upper: return UpperAscii(s);
    case StringFunction::Lower: return LowerAscii(s);
    case StringFunction::Copy: {
      // The position is read into a local so that it is evaluated before the count. C++ leaves the
      // order of call arguments open, and reading an argument may report messages.
      int64_t index = Param(1).AsInteger();
      return CopyText(s, index, Param(2).AsInteger());
    }
    case StringFunction::Trim: return std::string(TrimBlanks(s));
    case StringFunction::LTrim: return std::string(TrimLeftBlanks(s));
    case StringFunction::RTrim: return std::string(TrimRightBlanks(s));
    default: return std::string();
  }
}

int64_t TStringExpression::AsInteger() {
  if (Type() != ExprType::Integer) return TExpression::AsInteger();
  std::string s = Param(0).AsString();
  // LENGTH returns before Param(1) is touched, since it has only one argument and a missing one
  // raises.
  if (m_fn == StringFunction::Length) return static_cast<int64_t>(CodePointCount(s));
  return static_cast<int64_t>(CodePointPos(s, Param(1).AsString()));
}

// ---- TConditional

TConditional::TConditional(std::vector<NodePtr> params) : TFunction("IF", std::move(params)) {
  // The checks report but never stop construction, and each count test guards a TypeOf that does
  // not check its index. The node's type is settled here from the second argument, before the
  // condition is known; with fewer than two arguments it falls back to String.
  const TParameterList& p = Params();
  if (p.Count() != 3) Report(msg::kIfParameterCount);
  if (p.Count() >= 1 && p.TypeOf(0) != ExprType::Boolean) Report(msg::kIfFirstBoolean);
  if (p.Count() >= 3 && p.TypeOf(1) != p.TypeOf(2)) Report(msg::kIfSameType);
  m_type = p.Count() >= 2 ? p.TypeOf(1) : ExprType::String;
}

// The condition is evaluated afresh on each read, and the argument not chosen is left unread, so
// its messages and failures do not arise: IF(1 = 1, 0, 5 DIV 0) does not read the division.
TExpression& TConditional::Chosen() { return Param(0).AsBoolean() ? Param(1) : Param(2); }

// ---- Lookup

namespace {

struct MathName {
  std::string_view name;
  MathFunction fn;
};
constexpr MathName kMathNames[] = {
    {"TRUNC", MathFunction::Trunc}, {"ROUND", MathFunction::Round}, {"ABS", MathFunction::Abs},
    {"ARCTAN", MathFunction::ArcTan}, {"COS", MathFunction::Cos},   {"SIN", MathFunction::Sin},
    {"EXP", MathFunction::Exp},     {"LN", MathFunction::Ln},       {"FRAC", MathFunction::Frac},
    {"INT", MathFunction::Int},     {"SQR", MathFunction::Sqr},     {"SQRT", MathFunction::Sqrt},
    {"PI", MathFunction::Pi},       {"POWER", MathFunction::Power},
};

struct StringName {
  std::string_view name;
  StringFunction fn;
};
constexpr StringName kStringNames[] = {
    {"UPPER", StringFunction::Upper},   {"LOWER", StringFunction::Lower},
    {"COPY", StringFunction::Copy},     {"POS", StringFunction::Pos},
    {"LENGTH", StringFunction::Length}, {"TRIM", StringFunction::Trim},
    {"LTRIM", StringFunction::LTrim},   {"RTRIM", StringFunction::RTrim},
};

constexpr ExprType kCastTypes[] = {ExprType::Object,  ExprType::String,     ExprType::Float,
                                   ExprType::Integer, ExprType::Enumerated, ExprType::Boolean};

}  // namespace

// The math and string tables are compared exactly, so `name` must already be in upper case; only
// cast names ignore case. Argument counts are not checked here: that is left to ArgumentsValid and
// the node constructors.
NodePtr MakeStandardFunction(const std::string& name, const std::vector<NodePtr>& params) {
  if (name == "IF") return std::make_shared<TConditional>(params);
  for (ExprType t : kCastTypes)
    if (EqualsNoCase(name, TypeDisplayName(t)))
      return std::make_shared<TTypeCast>(name, t, params);
  for (const MathName& m : kMathNames)
    if (name == m.name) return std::make_shared<TMathExpression>(name, m.fn, params);
  for (const StringName& s : kStringNames)
    if (name == s.name) return std::make_shared<TStringExpression>(name, s.fn, params);
  return nullptr;
}

}  // namespace tw::expr
