// Complex expressions: the braced expression language compiled into a tree of value nodes and
// evaluated on demand as text or as a truth value.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tw::expr {

enum class ExprType { Object, String, Float, Integer, Enumerated, Boolean };

// A failure the language leaves unhandled (a power or logarithm of a non-positive number, an
// integer DIV or MOD by zero, a float overflow, a number literal that does not convert, a node
// read as a type it has no form for). It leaves the reading command; the engine reports it as
// a script error and goes on with the next line.
class EvalFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A bound of the expression language was passed (the nesting of parentheses, signs and function
// calls). Unlike EvalFailure it never reads as a false condition: it leaves the reading command,
// and the engine reports it as a script error and goes on with the next line.
class LimitReached : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A compiled expression node.
class Value {
 public:
  virtual ~Value() = default;
  virtual ExprType Type() const = 0;
  // Reading may report messages (through the message sink) and may throw EvalFailure.
  virtual std::string AsString() = 0;
  virtual double AsFloat() = 0;
  virtual int64_t AsInteger() = 0;
  virtual bool AsBoolean() = 0;
};
using ValuePtr = std::shared_ptr<Value>;

// Where messages go: the full box text, "Line: " + line + " " + message. Set once by the engine;
// when unset, messages are dropped.
void SetMessageSink(std::function<void(const std::string& boxText)> sink);

// Compiles `text` (with '%name%' references already replaced). Sets the process-wide error line
// and silent flag used by every later message until the next compile. Returns nullptr when the
// text yields no value. May throw EvalFailure (for literal conversion failures) and LimitReached.
ValuePtr CompileExpression(std::string_view text, int errorLine, bool silent);

}  // namespace tw::expr
