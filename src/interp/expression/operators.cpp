// Operator nodes: unary (NOT, +, -), binary arithmetic and logical, and relational.
#include "interp/expression/operators.h"

#include <cmath>
#include <vector>

#include "interp/expression/messages.h"
#include "interp/number_format.h"

namespace tw::expr {

namespace {

// Internal error codes: a node read in a type its operator does not provide.
constexpr std::string_view kCodeStringOperator = "10";
constexpr std::string_view kCodeFloatOperator = "11";
constexpr std::string_view kCodeIntegerOperator = "12";
constexpr std::string_view kCodeBooleanOperator = "13";

// The type both operands are compared or combined in: the more general of two non-objects.
ExprType CommonType(const TExpression& left, const TExpression& right) {
  ExprType a = left.Type(), b = right.Type();
  bool objA = a == ExprType::Object, objB = b == ExprType::Object;
  if (objA && objB) return ExprType::Object;
  // Only one side is an object, so there is no common type; String is a stopgap that lets
  // construction finish after the report.
  if (objA != objB) {
    Report(msg::kTypeIncompatible, {TypeDisplayName(a), TypeDisplayName(b)});
    return ExprType::String;
  }
  // Relies on ExprType listing more general types first; reordering its enumerators would change
  // the type in which mixed operands are combined.
  return static_cast<int>(a) < static_cast<int>(b) ? a : b;
}

// Always yields a type, so a constructor can finish: an operator the operand type does not allow
// is reported and the node becomes String-typed.
ExprType CheckedResultType(Operator op, ExprType operandType) {
  if (auto t = ResultType(op, operandType)) return *t;
  Report(msg::kOperatorIncompatible, {OperatorDisplayName(op), TypeDisplayName(operandType)});
  return ExprType::String;
}

// 64-bit wrap-around integer arithmetic without undefined behaviour.
int64_t Wrap(uint64_t v) { return static_cast<int64_t>(v); }
uint64_t U(int64_t v) { return static_cast<uint64_t>(v); }

template <typename T>
bool Compare(Operator op, const T& a, const T& b) {
  switch (op) {
    case Operator::Eq: return a == b;
    case Operator::NEq: return a != b;
    case Operator::LT: return a < b;
    case Operator::GT: return a > b;
    case Operator::LTE: return a <= b;
    case Operator::GTE: return a >= b;
    default: return false;
  }
}

}  // namespace

// ---- TUnaryOp

TUnaryOp::TUnaryOp(Operator op, NodePtr operand)
    : m_op(op), m_operand(std::move(operand)), m_operand_type(m_operand->Type()) {
  // The operand must not be null. Its type is read through m_operand because the parameter has
  // already been moved from, which requires m_operand to stay declared before m_operand_type.
  TakeDepthOf(*m_operand);
  if (op != Operator::Not && op != Operator::Plus && op != Operator::Minus)
    Report(msg::kNotUnary, {OperatorDisplayName(op)});
  m_type = CheckedResultType(op, m_operand_type);
}

double TUnaryOp::AsFloat() {
  // Any other result type takes the default read, which for an Integer node calls AsInteger below
  // and widens the result.
  if (m_type != ExprType::Float) return TExpression::AsFloat();
  double v = m_operand->AsFloat();
  switch (m_op) {
    case Operator::Plus: return v;
    case Operator::Minus: return -v;
    default:
      Report(msg::kInternalError, {kCodeFloatOperator});
      return 0;
  }
}

int64_t TUnaryOp::AsInteger() {
  if (m_type != ExprType::Integer) return TExpression::AsInteger();
  int64_t v = m_operand->AsInteger();
  switch (m_op) {
    case Operator::Plus: return v;
    // Negating the smallest 64-bit value wraps back to itself instead of overflowing.
    case Operator::Minus: return Wrap(0 - U(v));
    // On integers NOT flips every bit, so NOT 5 is -6.
    case Operator::Not: return ~v;
    default:
      Report(msg::kInternalError, {kCodeIntegerOperator});
      return 0;
  }
}

bool TUnaryOp::AsBoolean() {
  if (m_type != ExprType::Boolean) return TExpression::AsBoolean();
  if (m_op == Operator::Not) return !m_operand->AsBoolean();
  Report(msg::kInternalError, {kCodeBooleanOperator});
  return false;
}

// ---- TBinaryOp

TBinaryOp::TBinaryOp(Operator op, NodePtr left, NodePtr right)
    : m_op(op), m_left(std::move(left)), m_right(std::move(right)) {
  // The left spine is read in a loop: only the right operand and a left operand of another
  // kind deepen the recursion.
  if (dynamic_cast<const TBinaryOp*>(m_left.get())) TakeDepth(m_left->Depth());
  else TakeDepthOf(*m_left);
  // With literals, (1+2)+3 keeps depth 2 because its left operand is walked in the loop, while
  // 1+(2+3) gets depth 3 because the right operand is read by a nested call.
  TakeDepthOf(*m_right);
  if (op == Operator::Not || IsRelational(op)) Report(msg::kNotBinary, {OperatorDisplayName(op)});
  m_operand_type = CommonType(*m_left, *m_right);
  m_type = CheckedResultType(op, m_operand_type);
}

TBinaryOp::~TBinaryOp() {
  // Releases the left spine one node at a time instead of one destructor inside the next.
  NodePtr left = std::move(m_left);
  // A count of one means this chain is the sole owner. A node held elsewhere must keep its left
  // operand, so the walk stops there.
  while (left && left.use_count() == 1) {
    auto* b = dynamic_cast<TBinaryOp*>(left.get());
    if (!b) break;
    // The left operand is taken out before the node is dropped, so the destructor run by the next
    // assignment finds an empty m_left and does not recurse down the spine.
    NodePtr next = std::move(b->m_left);
    left = std::move(next);
  }
}

// One node's entry in the list Read builds on its way down; Plan fills in everything but the node
// and `want`.
struct TBinaryOp::Step {
  TBinaryOp* node = nullptr;
  Want want = Want::String;    // how the node is read
  Want native = Want::String;  // what it computes (or reads terminally)
  bool terminal = false;
  // The longest path uses two slots: a Boolean node read as Float converts to Integer, then to
  // Float.
  Want conversions[3] = {};    // applied in order after `native`
  int conversionCount = 0;
};

// Moves from the asked kind towards the node's own type by calling itself, one conversion per
// level, until it reaches a kind the operator computes or one with no conversion left.
void TBinaryOp::Plan(Want want, Step& step) const {
  // Mirrors the reads: a node of another type than asked reads through the default conversions
  // of TExpression (float as text, integer as float, Boolean as integer ...).
  Want inner = want;
  bool native = false;
  switch (want) {
    case Want::String:
      switch (m_type) {
        // "+" is the one operator that computes text; a node that became String-typed through an
        // incompatible operator ends as terminal.
        case ExprType::String: native = m_op == Operator::Plus; break;
        case ExprType::Float: inner = Want::Float; break;
        case ExprType::Integer: inner = Want::Integer; break;
        case ExprType::Boolean: inner = Want::Boolean; break;
        default: break;
      }
      break;
    case Want::Float:
      if (m_type == ExprType::Float) native = true;
      else if (m_type == ExprType::Integer || m_type == ExprType::Enumerated || m_type == ExprType::Boolean)
        inner = Want::Integer;
      break;
    case Want::Integer:
      if (m_type == ExprType::Integer) native = true;
      else if (m_type == ExprType::Boolean) inner = Want::Boolean;
      break;
    case Want::Boolean:
      // The operator decides here, not m_type: an integer AND read as Boolean has its operands
      // read as Booleans.
      native = m_op == Operator::And || m_op == Operator::Or || m_op == Operator::Xor;
      break;
  }
  if (native) {
    step.native = want;
    return;
  }
  // No conversion leads closer to the node's type, so the read is terminal and neither operand
  // will be read.
  if (inner == want) {
    step.native = want;
    step.terminal = true;
    return;
  }
  Plan(inner, step);
  // Added after the inner call returns, so the conversion nearest the computed kind comes first,
  // as Read needs.
  step.conversions[step.conversionCount++] = want;
}

// The qualified TExpression calls matter: a plain AsFloat() here would enter Read again, plan the
// same terminal step and never end. Fields not set keep their defaults, giving empty text, 0 or
// false.
TBinaryOp::Reading TBinaryOp::Terminal(Want want) {
  Reading r;
  switch (want) {
    case Want::String:
      if (m_type == ExprType::String) Report(msg::kInternalError, {kCodeStringOperator});
      else r.s = TExpression::AsString();
      break;
    case Want::Float: r.f = TExpression::AsFloat(); break;
    case Want::Integer: r.i = TExpression::AsInteger(); break;
    case Want::Boolean: Report(msg::kInternalError, {kCodeBooleanOperator}); break;
  }
  return r;
}

namespace {

// Reads the node at the bottom of the spine through its virtual method, filling just the field
// that belongs to `want`.
TBinaryOp::Reading ReadAs(TExpression& node, TBinaryOp::Want want) {
  TBinaryOp::Reading r;
  switch (want) {
    case TBinaryOp::Want::String: r.s = node.AsString(); break;
    case TBinaryOp::Want::Float: r.f = node.AsFloat(); break;
    case TBinaryOp::Want::Integer: r.i = node.AsInteger(); break;
    case TBinaryOp::Want::Boolean: r.b = node.AsBoolean(); break;
  }
  return r;
}

// One default conversion of a value read as `from` into `to`.
void Convert(TBinaryOp::Want from, TBinaryOp::Want to, TBinaryOp::Reading& r) {
  using W = TBinaryOp::Want;
  // Has to agree with the defaults in TExpression, because values converted on the spine do not
  // pass through those methods.
  if (to == W::String) {
    if (from == W::Float) r.s = FormatGeneral(r.f, NumberFormat::decimal());
    else if (from == W::Integer) r.s = std::to_string(r.i);
    else if (from == W::Boolean) r.s = r.b ? "TRUE" : "FALSE";
  } else if (to == W::Float && from == W::Integer) {
    r.f = static_cast<double>(r.i);
  } else if (to == W::Integer && from == W::Boolean) {
    r.i = r.b ? 1 : 0;
  }
}

}  // namespace

// On entry `acc` holds the left value in the field for `native`, and the result replaces it there;
// other fields may hold leftovers from earlier steps. The right operand is read by an ordinary
// virtual call, so it may recurse.
void TBinaryOp::Combine(Want native, Reading& acc) {
  switch (native) {
    case Want::String:
      // Appending in place lets a chain of concatenations grow one string.
      acc.s += m_right->AsString();
      return;
    case Want::Float: {
      double l = acc.f;
      double r = m_right->AsFloat();
      switch (m_op) {
        case Operator::Exp: acc.f = PowerOf(l, r); return;
        case Operator::Mult: acc.f = CheckedFloat(l * r); return;
        case Operator::Divide:
          // Float division by zero reports, yields 0 and lets evaluation go on, whereas DIV and
          // MOD by zero throw.
          if (r == 0) {
            Report(msg::kDivideByZero);
            acc.f = 0;
            return;
          }
          acc.f = CheckedFloat(l / r);
          return;
        case Operator::Plus: acc.f = CheckedFloat(l + r); return;
        case Operator::Minus: acc.f = CheckedFloat(l - r); return;
        default:
          Report(msg::kInternalError, {kCodeFloatOperator});
          acc.f = 0;
          return;
      }
    }
    case Want::Integer: {
      int64_t l = acc.i;
      int64_t r = m_right->AsInteger();
      switch (m_op) {
        case Operator::Mult: acc.i = Wrap(U(l) * U(r)); return;
        // Adding as unsigned makes the largest value plus 1 wrap to the smallest; signed overflow
        // would be undefined.
        case Operator::Plus: acc.i = Wrap(U(l) + U(r)); return;
        case Operator::Minus: acc.i = Wrap(U(l) - U(r)); return;
        case Operator::Div:
        case Operator::Mod:
          // Must precede the division, which is undefined for zero. Quotients truncate toward
          // zero: -7 DIV 2 is -3 and -7 MOD 2 is -1.
          if (r == 0) Fail(msg::kIntegerDivByZero, {m_op == Operator::Div ? "DIV" : "MOD"});
          // The one quotient that does not fit wraps around.
          if (r == -1) acc.i = m_op == Operator::Div ? Wrap(0 - U(l)) : 0;
          else acc.i = m_op == Operator::Div ? l / r : l % r;
          return;
        case Operator::And: acc.i = l & r; return;
        case Operator::Or: acc.i = l | r; return;
        case Operator::Xor: acc.i = l ^ r; return;
        // Only the low six bits of the count are used, since shifting by 64 or more is undefined:
        // 1 SHL 65 gives 2.
        case Operator::Shl: acc.i = Wrap(U(l) << (U(r) & 63)); return;
        // The shift is unsigned, so zeros enter at the top and -1 SHR 1 gives the largest positive
        // value.
        case Operator::Shr: acc.i = Wrap(U(l) >> (U(r) & 63)); return;
        default:
          Report(msg::kInternalError, {kCodeIntegerOperator});
          acc.i = 0;
          return;
      }
    }
    case Want::Boolean:
      // And and Or do not read the right operand once the left one decides.
      if (m_op == Operator::And) acc.b = acc.b && m_right->AsBoolean();
      else if (m_op == Operator::Or) acc.b = acc.b || m_right->AsBoolean();
      else acc.b = acc.b != m_right->AsBoolean();
      return;
  }
}

// Reading 1+2+3 as String records the outer node (Integer, then to String) and the inner one
// (Integer), reads the leaf 1, then adds 2 and 3 on the way up and converts 6 to "6".
TBinaryOp::Reading TBinaryOp::Read(Want want) {
  // Down the left spine, noting how each node is read; then up again, combining each node's
  // left value with its right operand.
  std::vector<Step> steps;
  TExpression* node = this;
  Reading acc;
  for (;;) {
    auto* b = dynamic_cast<TBinaryOp*>(node);
    if (!b) {
      acc = ReadAs(*node, want);
      break;
    }
    Step step;
    step.node = b;
    step.want = want;
    b->Plan(want, step);
    steps.push_back(step);
    // A terminal node supplies a fixed value, so nothing below it is visited.
    if (step.terminal) {
      acc = b->Terminal(step.native);
      break;
    }
    node = b->m_left.get();
    // The left operand is asked for the kind this node computes, not the kind its own reader
    // wanted.
    want = step.native;
  }
  // The deepest node was recorded last, so going backwards feeds each result to its parent as the
  // left value.
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    if (!it->terminal) it->node->Combine(it->native, acc);
    Want kind = it->native;
    for (int c = 0; c < it->conversionCount; ++c) {
      Convert(kind, it->conversions[c], acc);
      kind = it->conversions[c];
    }
  }
  return acc;
}

std::string TBinaryOp::AsString() { return Read(Want::String).s; }
double TBinaryOp::AsFloat() { return Read(Want::Float).f; }
int64_t TBinaryOp::AsInteger() { return Read(Want::Integer).i; }
bool TBinaryOp::AsBoolean() { return Read(Want::Boolean).b; }

// ---- TRelationalOp

TRelationalOp::TRelationalOp(Operator op, NodePtr left, NodePtr right)
    : m_op(op), m_left(std::move(left)), m_right(std::move(right)) {
  TakeDepthOf(*m_left);
  // Both sides count in full, because comparisons have no spine loop and read each operand by a
  // nested call.
  TakeDepthOf(*m_right);
  if (!IsRelational(op)) Report(msg::kNotRelational, {OperatorDisplayName(op)});
  m_operand_type = CommonType(*m_left, *m_right);
  // Called for its report alone; the node's type is Boolean whatever comes back.
  CheckedResultType(op, m_operand_type);
}

bool TRelationalOp::AsBoolean() {
  switch (m_operand_type) {
    case ExprType::String: {
      // Reading the left side in its own statement fixes the order of messages and failures, as
      // the evaluation order of function arguments is unspecified.
      std::string l = m_left->AsString();
      return Compare(m_op, l, m_right->AsString());
    }
    case ExprType::Float: {
      double l = m_left->AsFloat();
      return Compare(m_op, l, m_right->AsFloat());
    }
    case ExprType::Integer: {
      int64_t l = m_left->AsInteger();
      return Compare(m_op, l, m_right->AsInteger());
    }
    case ExprType::Boolean: {
      // Booleans have equality but no ordering; the refusal comes at each read, before either
      // operand is evaluated.
      if (m_op != Operator::Eq && m_op != Operator::NEq) {
        Report(msg::kBooleanOperands, {OperatorDisplayName(m_op)});
        return false;
      }
      bool l = m_left->AsBoolean();
      return Compare(m_op, l, m_right->AsBoolean());
    }
    // Objects and enumerated values are not compared: every operator, equality included, gives
    // false without reading the operands.
    case ExprType::Object:
    case ExprType::Enumerated:
      return false;
  }
  return false;
}

}  // namespace tw::expr
