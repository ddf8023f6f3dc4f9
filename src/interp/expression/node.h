// The base of every expression node, its default conversions, and the literal nodes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "interp/expression/expression.h"
#include "interp/expression/types.h"

namespace tw::expr {

// An object value. Nothing in the engine creates one; object-typed nodes read as "no object".
class ScriptObject {
 public:
  virtual ~ScriptObject() = default;
  virtual std::string ClassName() const = 0;
};

// Common base of all nodes. A node reads natively in its own type; the defaults here read the
// narrower types and report the rest:
//   AsString  - object: its class name; float: general format; integer: decimal digits;
//               enumerated: no name available; Boolean: "TRUE"/"FALSE"; string: fails.
//   AsFloat   - integer, enumerated and Boolean values through AsInteger.
//   AsInteger - Boolean values as 0 or 1.
//   AsBoolean - reports, false.
class TExpression : public Value {
 public:
  // Name of the node class as shown in messages ("TStringLiteral").
  virtual std::string_view ClassName() const = 0;
  // Are the node's arguments acceptable.
  virtual bool ArgumentsValid() { return true; }
  bool CanReadAs(ExprType t) const { return expr::CanReadAs(Type(), t); }

  std::string AsString() override;
  double AsFloat() override;
  int64_t AsInteger() override;
  bool AsBoolean() override;
  virtual ScriptObject* AsObject();

  // Height of the tree below and including this node as far as reading it recurses (chains of
  // binary operators are read without recursion); the parser bounds it.
  int Depth() const { return m_depth; }

 protected:
  void TakeDepthOf(const TExpression& child) { m_depth = std::max(m_depth, child.m_depth + 1); }
  void TakeDepth(int depth) { m_depth = std::max(m_depth, depth); }

 private:
  int m_depth = 1;
};
using NodePtr = std::shared_ptr<TExpression>;

class TStringLiteral : public TExpression {
 public:
  explicit TStringLiteral(std::string text) : m_text(std::move(text)) {}
  std::string_view ClassName() const override { return "TStringLiteral"; }
  ExprType Type() const override { return ExprType::String; }
  std::string AsString() override { return m_text; }

 private:
  std::string m_text;
};

class TFloatLiteral : public TExpression {
 public:
  explicit TFloatLiteral(double v) : m_value(v) {}
  std::string_view ClassName() const override { return "TFloatLiteral"; }
  ExprType Type() const override { return ExprType::Float; }
  double AsFloat() override { return m_value; }

 private:
  double m_value;
};

class TIntegerLiteral : public TExpression {
 public:
  explicit TIntegerLiteral(int64_t v) : m_value(v) {}
  std::string_view ClassName() const override { return "TIntegerLiteral"; }
  ExprType Type() const override { return ExprType::Integer; }
  int64_t AsInteger() override { return m_value; }

 private:
  int64_t m_value;
};

class TBooleanLiteral : public TExpression {
 public:
  explicit TBooleanLiteral(bool v) : m_value(v) {}
  std::string_view ClassName() const override { return "TBooleanLiteral"; }
  ExprType Type() const override { return ExprType::Boolean; }
  bool AsBoolean() override { return m_value; }

 private:
  bool m_value;
};

// Float results: an infinite result is an overflow and a NaN an invalid operation; both raise.
double CheckedFloat(double v);
// Float to 64-bit integer for truncation and rounding; out of range raises.
int64_t FloatToInt64(double v);
// x raised to y as e^(ln(x) * y): a base of zero or less has no logarithm and raises.
double PowerOf(double x, double y);

}  // namespace tw::expr
