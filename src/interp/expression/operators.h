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

// A chain of left-associative operators (1+2+3+...) is a tree as deep as the chain is long. Its
// nodes are read, and released, along the left spine in a loop, so a chain of any length takes
// no more stack than one operator does.
class TBinaryOp : public TExpression {
 public:
  // Reports a relational operator or NOT, operands of incompatible types, and an operator the
  // common type does not allow (the node is then String-typed).
  TBinaryOp(Operator op, NodePtr left, NodePtr right);
  ~TBinaryOp() override;
  std::string_view ClassName() const override { return "TBinaryOp"; }
  ExprType Type() const override { return m_type; }
  std::string AsString() override;
  double AsFloat() override;
  int64_t AsInteger() override;
  bool AsBoolean() override;

  enum class Want : uint8_t { String, Float, Integer, Boolean };
  struct Reading {
    std::string s;
    double f = 0;
    int64_t i = 0;
    bool b = false;
  };

 private:
  struct Step;
  // How this node answers a read as `want`: the kind it computes itself (or, when `terminal`,
  // the kind whose read only reports and gives a fixed value) and the conversions that lead from
  // there to `want`.
  void Plan(Want want, Step& step) const;
  // The value of a terminal read (see Plan).
  Reading Terminal(Want want);
  // Combines the left operand's value (of kind `native`) with the right operand.
  void Combine(Want native, Reading& acc);
  Reading Read(Want want);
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
