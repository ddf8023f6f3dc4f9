// Function nodes: type casts, math and string functions, and the conditional IF.
#pragma once

#include <string>
#include <vector>

#include "interp/expression/node.h"

namespace tw::expr {

// Ordered argument nodes of a function.
class TParameterList {
 public:
  explicit TParameterList(std::vector<NodePtr> params) : m_params(std::move(params)) {}
  size_t Count() const { return m_params.size(); }
  bool Has(size_t i) const { return i < m_params.size(); }
  ExprType TypeOf(size_t i) const { return m_params[i]->Type(); }
  const std::vector<NodePtr>& Nodes() const { return m_params; }

 private:
  std::vector<NodePtr> m_params;
};

class TFunction : public TExpression {
 public:
  TFunction(std::string name, std::vector<NodePtr> params);
  const std::string& Name() const { return m_name; }
  const TParameterList& Params() const { return m_params; }

 protected:
  // Argument `i` (0-based) for evaluation; a missing one raises (a node the parser kept after
  // "Invalid parameters to %s").
  TExpression& Param(size_t i);
  // All of the first `count` arguments exist and can be read as `t`.
  bool ParamsReadableAs(size_t count, ExprType t) const;

 private:
  std::string m_name;
  TParameterList m_params;
};

// STRING(x), FLOAT(x), INTEGER(x), BOOLEAN(x), OBJECT(x), ENUMERATED(x).
class TTypeCast : public TFunction {
 public:
  TTypeCast(std::string name, ExprType target, std::vector<NodePtr> params);
  std::string_view ClassName() const override { return "TTypeCast"; }
  ExprType Type() const override { return m_target; }
  bool ArgumentsValid() override { return Params().Count() == 1; }
  std::string AsString() override;
  double AsFloat() override;
  int64_t AsInteger() override;
  bool AsBoolean() override;
  ScriptObject* AsObject() override;

 private:
  // The one argument; with another count reports "Invalid parameters to typecast" and gives none.
  TExpression* Argument();
  ExprType m_target;
};

enum class MathFunction {
  Trunc, Round, Abs, ArcTan, Cos, Sin, Exp, Ln, Frac, Int, Sqr, Sqrt, Pi, Power,
};

class TMathExpression : public TFunction {
 public:
  TMathExpression(std::string name, MathFunction fn, std::vector<NodePtr> params);
  std::string_view ClassName() const override { return "TMathExpression"; }
  ExprType Type() const override;
  bool ArgumentsValid() override;
  double AsFloat() override;
  int64_t AsInteger() override;

 private:
  MathFunction m_fn;
};

enum class StringFunction { Upper, Lower, Copy, Pos, Length, Trim, LTrim, RTrim };

class TStringExpression : public TFunction {
 public:
  TStringExpression(std::string name, StringFunction fn, std::vector<NodePtr> params);
  std::string_view ClassName() const override { return "TStringExpression"; }
  ExprType Type() const override;
  bool ArgumentsValid() override;
  std::string AsString() override;
  int64_t AsInteger() override;

 private:
  StringFunction m_fn;
};

// IF(c, a, b): typed as `a`; reads `c` and then only the chosen argument.
class TConditional : public TFunction {
 public:
  explicit TConditional(std::vector<NodePtr> params);
  std::string_view ClassName() const override { return "TConditional"; }
  ExprType Type() const override { return m_type; }
  std::string AsString() override { return Chosen().AsString(); }
  double AsFloat() override { return Chosen().AsFloat(); }
  int64_t AsInteger() override { return Chosen().AsInteger(); }
  bool AsBoolean() override { return Chosen().AsBoolean(); }
  ScriptObject* AsObject() override { return Chosen().AsObject(); }

 private:
  TExpression& Chosen();
  ExprType m_type;
};

// The standard function, cast or conditional named `name` (upper case) over `params`; nullptr
// when the name is none of them.
NodePtr MakeStandardFunction(const std::string& name, const std::vector<NodePtr>& params);

}  // namespace tw::expr
