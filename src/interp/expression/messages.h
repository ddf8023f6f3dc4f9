// Every message the expression language shows, and the one path that shows them.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tw::expr {

// Message texts; "%s" and "%d" are filled in order by FormatMessage.
namespace msg {
// Compile errors that leave no value.
inline constexpr std::string_view kBadNumericFormat = "Bad numeric format";
inline constexpr std::string_view kUnknownIdentifier = "Unknown Identifier %s";
inline constexpr std::string_view kSyntaxError = "Syntax error";
inline constexpr std::string_view kUnexpectedEndOfFactor = "Unexpected end of factor";
inline constexpr std::string_view kInvalidSubExpression = "invalid sub-expression";
inline constexpr std::string_view kNotAllowedHere = "%s not allowed here";
inline constexpr std::string_view kErrorParsing = "Error Parsing Expression";
inline constexpr std::string_view kInvalidHex = "Invalid char in hex number";
inline constexpr std::string_view kNotAppropriate = "%s not appropriate";
inline constexpr std::string_view kInvalidProperty = "Invalid property of object %s";
// Bounds of the language (LimitReached): the text is reported as a script error.
inline constexpr std::string_view kNestingLimit =
    "Expression nested too deep (at most %d levels of parentheses, signs and function calls)";
inline constexpr std::string_view kDepthLimit = "Expression too deep (at most %d operators inside one another)";
// Errors after which compilation or evaluation goes on.
inline constexpr std::string_view kInternalError = "Internal parser error. Code %d";
inline constexpr std::string_view kCannotReadObject = "Cannot read %s as object";
inline constexpr std::string_view kUnterminatedString = "Unterminated string";
inline constexpr std::string_view kParenExpected = " ) expected";
inline constexpr std::string_view kBadParameters = "Incorrectly formed parameters";
inline constexpr std::string_view kInvalidParameters = "Invalid parameters to %s";
inline constexpr std::string_view kOperatorIncompatible = "Operator %s incompatible with %s";
inline constexpr std::string_view kTypeIncompatible = "Type %s is incompatible with type %s";
inline constexpr std::string_view kDivideByZero = "Cannot divide by zero";
inline constexpr std::string_view kCannotReadFloat = "Cannot read %s as Float";
inline constexpr std::string_view kCannotReadInteger = "Cannot read %s as Integer";
inline constexpr std::string_view kCannotReadBoolean = "Cannot read %s as boolean";
inline constexpr std::string_view kCannotConvertFloat = "Cannot convert %s to float";
inline constexpr std::string_view kCannotConvertInteger = "Cannot convert %s to integer";
inline constexpr std::string_view kCannotConvertBoolean = "Cannot convert %s to Boolean";
inline constexpr std::string_view kCannotCastEnumerated = "Cannot cast to enumerated";
inline constexpr std::string_view kInvalidTypecast = "Invalid parameters to typecast";
inline constexpr std::string_view kIfParameterCount = "IF must have 3 parameters";
inline constexpr std::string_view kIfFirstBoolean = "First parameter to If must be Boolean";
inline constexpr std::string_view kIfSameType = "IF options must be the same type";
inline constexpr std::string_view kBooleanOperands = "cannot apply %s to boolean operands";
inline constexpr std::string_view kNoTypeInfo = "Cannot provide TypeInfo for %s";
// Node construction checks (nodes built by other callers or an identifier hook).
inline constexpr std::string_view kNotUnary = "%s is not simple unary operator";
inline constexpr std::string_view kNotBinary = "%s is not a simple binary operator";
inline constexpr std::string_view kNotRelational = "%s is not relational operator";
inline constexpr std::string_view kNotPublished = "%s is not published property of %s";
inline constexpr std::string_view kUnsupportedProperty = "Property %s unsupported type";
// Texts of evaluation failures (EvalFailure), which are not shown as messages.
inline constexpr std::string_view kCannotReadString = "Cannot read %s as String";
inline constexpr std::string_view kInvalidFloatOp = "Invalid floating point operation";
inline constexpr std::string_view kFloatZeroDivide = "Floating point division by zero";
inline constexpr std::string_view kFloatOverflow = "Floating point overflow";
inline constexpr std::string_view kIntegerDivByZero = "Division by zero in %s";
inline constexpr std::string_view kNotValidFloat = "'%s' is not a valid floating point value";
inline constexpr std::string_view kNotValidInteger = "'%s' is not a valid integer value";
inline constexpr std::string_view kMissingParameter = "Parameter %d of %s is missing";
}  // namespace msg

// Fills "%s" and "%d" of `pattern` with `args` in order ("%%" stays "%").
std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string_view> args);

// The process-wide settings every compile writes: the line shown in messages and the silent flag.
void SetReportSettings(int errorLine, bool silent);

// Shows a message ("Line: <line> <text>") through the sink unless silent.
void Report(std::string_view text);
void Report(std::string_view pattern, std::initializer_list<std::string_view> args);

// Raises the failure that leaves the reading command.
[[noreturn]] void Fail(std::string_view pattern, std::initializer_list<std::string_view> args = {});

}  // namespace tw::expr
