// Expression value types and operators: display names and the operator/type rules.
#pragma once

#include <optional>
#include <string_view>

#include "interp/expression/expression.h"

namespace tw::expr {

// In declaration order: the order is what the type rules compare.
enum class Operator {
  Not, Exp, Mult, Divide, Div, Mod, And, Shl, Shr, Plus, Minus, Or, Xor,
  Eq, NEq, LT, GT, LTE, GTE,
};

// "String", "Float", ... as shown in messages.
std::string_view TypeDisplayName(ExprType t);
// "opNot", "opExp", ... as shown in messages.
std::string_view OperatorDisplayName(Operator op);

bool IsRelational(Operator op);

// The type an operator yields for operands of type `t`; none when the pair is not allowed.
std::optional<ExprType> ResultType(Operator op, ExprType t);

// A value of type `have` can be read as `want`: an object only as object, any other value as its
// own type or an earlier (more general) non-object type.
bool CanReadAs(ExprType have, ExprType want);

}  // namespace tw::expr
