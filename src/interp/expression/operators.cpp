// Operator nodes: unary (NOT, +, -), binary arithmetic and logical, and relational.
#include "interp/expression/operators.h"

#include <cmath>

#include "interp/expression/messages.h"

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
  if (objA != objB) {
    Report(msg::kTypeIncompatible, {TypeDisplayName(a), TypeDisplayName(b)});
    return ExprType::String;
  }
  return static_cast<int>(a) < static_cast<int>(b) ? a : b;
}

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
  TakeDepthOf(*m_operand);
  if (op != Operator::Not && op != Operator::Plus && op != Operator::Minus)
    Report(msg::kNotUnary, {OperatorDisplayName(op)});
  m_type = CheckedResultType(op, m_operand_type);
}

double TUnaryOp::AsFloat() {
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
    case Operator::Minus: return Wrap(0 - U(v));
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
  TakeDepthOf(*m_left);
  TakeDepthOf(*m_right);
  if (op == Operator::Not || IsRelational(op)) Report(msg::kNotBinary, {OperatorDisplayName(op)});
  m_operand_type = CommonType(*m_left, *m_right);
  m_type = CheckedResultType(op, m_operand_type);
}

std::string TBinaryOp::AsString() {
  if (m_type != ExprType::String) return TExpression::AsString();
  if (m_op == Operator::Plus) {
    std::string l = m_left->AsString();
    return l + m_right->AsString();
  }
  Report(msg::kInternalError, {kCodeStringOperator});
  return std::string();
}

double TBinaryOp::AsFloat() {
  if (m_type != ExprType::Float) return TExpression::AsFloat();
  double l = m_left->AsFloat();
  double r = m_right->AsFloat();
  switch (m_op) {
    case Operator::Exp: return PowerOf(l, r);
    case Operator::Mult: return CheckedFloat(l * r);
    case Operator::Divide:
      if (r == 0) {
        Report(msg::kDivideByZero);
        return 0;
      }
      return CheckedFloat(l / r);
    case Operator::Plus: return CheckedFloat(l + r);
    case Operator::Minus: return CheckedFloat(l - r);
    default:
      Report(msg::kInternalError, {kCodeFloatOperator});
      return 0;
  }
}

int64_t TBinaryOp::AsInteger() {
  if (m_type != ExprType::Integer) return TExpression::AsInteger();
  int64_t l = m_left->AsInteger();
  int64_t r = m_right->AsInteger();
  switch (m_op) {
    case Operator::Mult: return Wrap(U(l) * U(r));
    case Operator::Plus: return Wrap(U(l) + U(r));
    case Operator::Minus: return Wrap(U(l) - U(r));
    case Operator::Div:
    case Operator::Mod:
      if (r == 0) Fail(msg::kIntegerDivByZero, {m_op == Operator::Div ? "DIV" : "MOD"});
      // The one quotient that does not fit wraps around.
      if (r == -1) return m_op == Operator::Div ? Wrap(0 - U(l)) : 0;
      return m_op == Operator::Div ? l / r : l % r;
    case Operator::And: return l & r;
    case Operator::Or: return l | r;
    case Operator::Xor: return l ^ r;
    case Operator::Shl: return Wrap(U(l) << (U(r) & 63));
    case Operator::Shr: return Wrap(U(l) >> (U(r) & 63));
    default:
      Report(msg::kInternalError, {kCodeIntegerOperator});
      return 0;
  }
}

bool TBinaryOp::AsBoolean() {
  switch (m_op) {
    case Operator::And:
      return m_left->AsBoolean() && m_right->AsBoolean();
    case Operator::Or:
      return m_left->AsBoolean() || m_right->AsBoolean();
    case Operator::Xor: {
      bool l = m_left->AsBoolean();
      return l != m_right->AsBoolean();
    }
    default:
      Report(msg::kInternalError, {kCodeBooleanOperator});
      return false;
  }
}

// ---- TRelationalOp

TRelationalOp::TRelationalOp(Operator op, NodePtr left, NodePtr right)
    : m_op(op), m_left(std::move(left)), m_right(std::move(right)) {
  TakeDepthOf(*m_left);
  TakeDepthOf(*m_right);
  if (!IsRelational(op)) Report(msg::kNotRelational, {OperatorDisplayName(op)});
  m_operand_type = CommonType(*m_left, *m_right);
  CheckedResultType(op, m_operand_type);
}

bool TRelationalOp::AsBoolean() {
  switch (m_operand_type) {
    case ExprType::String: {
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
      if (m_op != Operator::Eq && m_op != Operator::NEq) {
        Report(msg::kBooleanOperands, {OperatorDisplayName(m_op)});
        return false;
      }
      bool l = m_left->AsBoolean();
      return Compare(m_op, l, m_right->AsBoolean());
    }
    case ExprType::Object:
    case ExprType::Enumerated:
      return false;
  }
  return false;
}

}  // namespace tw::expr
