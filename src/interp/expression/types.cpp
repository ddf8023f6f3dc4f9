// Expression value types and operators: display names and the operator/type rules.
#include "interp/expression/types.h"

namespace tw::expr {

// Gives value types and operators their fixed message names and decides which operator and type
// pairs are allowed. The rules lean on the declaration order of the two enums: IsRelational
// compares an operator with Eq, and CanReadAs compares the positions of two types. ResultType asks
// IsRelational first, then goes by the operand type, and returns an empty optional for a refused
// pair. Nothing here keeps state, so the functions can be called in any order.
std::string_view TypeDisplayName(ExprType t) {
  switch (t) {
    case ExprType::Object: return "Object";
    case ExprType::String: return "String";
    case ExprType::Float: return "Float";
    case ExprType::Integer: return "Integer";
    case ExprType::Enumerated: return "Enumerated";
    case ExprType::Boolean: return "Boolean";
  }
  return "";
}

std::string_view OperatorDisplayName(Operator op) {
  switch (op) {
    case Operator::Not: return "opNot";
    case Operator::Exp: return "opExp";
    case Operator::Mult: return "opMult";
    case Operator::Divide: return "opDivide";
    case Operator::Div: return "opDiv";
    case Operator::Mod: return "opMod";
    case Operator::And: return "opAnd";
    case Operator::Shl: return "opShl";
    case Operator::Shr: return "opShr";
    case Operator::Plus: return "opPlus";
    case Operator::Minus: return "opMinus";
    case Operator::Or: return "opOr";
    case Operator::Xor: return "opXor";
    case Operator::Eq: return "opEq";
    case Operator::NEq: return "opNEq";
    case Operator::LT: return "opLT";
    case Operator::GT: return "opGT";
    case Operator::LTE: return "opLTE";
    case Operator::GTE: return "opGTE";
  }
  return "";
}

// Holds because Eq, NEq, LT, GT, LTE and GTE close the Operator enum. An operator added after them
// would count as relational here and in the parser's InLevel.
bool IsRelational(Operator op) { return op >= Operator::Eq; }

std::optional<ExprType> ResultType(Operator op, ExprType t) {
  const bool relational = IsRelational(op);
  switch (t) {
    case ExprType::String:
      if (op == Operator::Plus) return ExprType::String;
      if (relational) return ExprType::Boolean;
      break;
    case ExprType::Float:
      if (relational) return ExprType::Boolean;
      switch (op) {
        case Operator::Exp: case Operator::Mult: case Operator::Divide:
        case Operator::Plus: case Operator::Minus:
          return ExprType::Float;
        default: break;
      }
      break;
    case ExprType::Integer:
      if (relational) return ExprType::Boolean;
      // Power and plain division leave the integers, so 7 / 2 is typed Float while 7 DIV 2 stays
      // Integer.
      if (op == Operator::Exp || op == Operator::Divide) return ExprType::Float;
      return ExprType::Integer;
    case ExprType::Boolean:
      // Of the relational operators only the two equality tests are allowed on booleans; LT, GT,
      // LTE and GTE end in nullopt.
      switch (op) {
        case Operator::Not: case Operator::And: case Operator::Or: case Operator::Xor:
        case Operator::Eq: case Operator::NEq:
          return ExprType::Boolean;
        default: break;
      }
      break;
    case ExprType::Object:
      if (op == Operator::Eq || op == Operator::NEq) return ExprType::Boolean;
      break;
    case ExprType::Enumerated:
      break;
  }
  return std::nullopt;
}

bool CanReadAs(ExprType have, ExprType want) {
  // Object is settled by equality before positions are compared, so its own place in the enum
  // never matters.
  if (have == ExprType::Object || want == ExprType::Object) return have == want;
  return static_cast<int>(want) <= static_cast<int>(have);
}

}  // namespace tw::expr
