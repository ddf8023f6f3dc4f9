// Operator nodes: unary (NOT, +, -), binary arithmetic and logical, and relational.
#pragma once

#include "interp/expression/node.h"

namespace tw::expr {

class TUnaryOp : public TExpression {
 public:
  // Reports when `op` is not NOT, "+" or "-", and when the operand's type does not allow `op`
  // (the node is then String-typed and has no text form).
  TUnaryOp(Operator op, NodePtr operand);
  std::string_view ClassName() const override { return "TUnaryOp"; }
  ExprType Type() const override { return m_type; }
  double AsFloat() override;
  int64_t AsInteger() override;
  bool AsBoolean() override;

 private:
  Operator m_op;
  NodePtr m_operand;
  ExprType m_operand_type;
  ExprType m_type;
};

class TBinaryOp : public TExpression {
 public:
  // Reports a relational operator or NOT, operands of incompatible types, and an operator the
  // common type does not allow (the node is then String-typed).
  TBinaryOp(Operator op, NodePtr left, NodePtr right);
  std::string_view ClassName() const override { return "TBinaryOp"; }
  ExprType Type() const override { return m_type; }
  std::string AsString() override;
  double AsFloat() override;
  int64_t AsInteger() override;
  bool AsBoolean() override;

 private:
  Operator m_op;
  NodePtr m_left, m_right;
  ExprType m_operand_type;
  ExprType m_type;
};

class TRelationalOp : public TExpression {
 public:
  TRelationalOp(Operator op, NodePtr left, NodePtr right);
  std::string_view ClassName() const override { return "TRelationalOp"; }
  ExprType Type() const override { return ExprType::Boolean; }
  std::string AsString() override { return AsBoolean() ? "TRUE" : "FALSE"; }
  bool AsBoolean() override;

 private:
  Operator m_op;
  NodePtr m_left, m_right;
  ExprType m_operand_type;
};

}  // namespace tw::expr
