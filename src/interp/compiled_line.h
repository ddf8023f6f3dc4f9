// A script line as the run loop keeps it after its first run: what recognition found, the
// parameter text split on the raw line, and the forms and lookups the hot commands keep for it.
// Everything here is a function of the line's text, or is checked against the variable change
// counter before use, so the language's late binding is untouched.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tw {

struct CommandDef;
struct VariableEntry;
class Scope;

// One parameter whose value is resolved on every run of its line, with the variable lookup
// that resolution needs kept until the change counter moves.
struct ParamRef {
  enum class Kind : uint8_t {
    kPlain,      // no percent sign and no braces: a name or a literal
    kReference,  // exactly "%name%" with a plain name
    kOther,      // anything else: always the general resolution
  };
  std::string text;  // the parameter as written
  std::string name;  // kReference: the name between the percent signs
  Kind kind = Kind::kOther;
  bool hasBlank = false;  // the text holds a space
  uint64_t changes = ~uint64_t{0};  // counter value the lookups below belong to
  const VariableEntry* entry = nullptr;  // the innermost variable of the name, if any
  const Scope* resolving = nullptr;      // kReference: the scope that resolves the value again
  bool literalPercentName = false;       // kReference: a variable named "%name%" exists
  void Set(std::string_view raw);
};

// Where an assignment to one name lands, kept until the change counter moves.
struct AssignTarget {
  std::string name;   // as written
  std::string upper;  // upper-cased
  uint64_t changes = ~uint64_t{0};
  VariableEntry* entries[2] = {nullptr, nullptr};
  uint8_t count = 0;  // 0: the general assignment decides (a new variable, or many holders)
};

// Add>name,amount and Sub>name,amount.
struct ArithForm {
  bool fast = false;  // the name holds no percent sign and is not LOCALVARS
  bool hasAmount = false;
  ParamRef current;  // "%name%"
  ParamRef amount;
  AssignTarget target;
};

// If>left op right,true,false (not braced).
struct IfForm {
  bool fast = false;
  char op = 0;  // '=', '<', '>' or 'n' for "<>"
  ParamRef left, right;
  std::string trueLabel, falseLabel;
  long trueLine = -2, falseLine = -2;  // the label's line once searched (-1: none; -2: not yet)
};

// Goto>label.
struct GotoForm {
  ParamRef target;
  std::string lastName;  // the resolved name the kept line belongs to
  long lastLine = -2;
};

// Let>name=left op right with a numeric operator, or Let>name=value.
struct LetForm {
  bool fast = false;
  char op = 0;  // 0: a plain value
  ParamRef left, right, value;
  AssignTarget target;
};

struct LineForm {
  ArithForm arith;
  IfForm cond;
  GotoForm jump;
  LetForm let;
  bool arithReady = false, condReady = false, jumpReady = false, letReady = false;
};

struct CompiledLine {
  bool ready = false;
  bool blockCommentStart = false;  // "/*" without its end on the same line
  bool lineComment = false;        // "//"
  bool include = false;            // begins with "INC"
  bool endWhile = false;           // begins with "ENDWHILE"
  bool hasBrace = false;           // the parameter text holds a "{"
  uint32_t packed = 0;             // the code as one number
  std::string code;
  std::string params;  // the parameter text, as Split gives it
  size_t commas = 0;
  const CommandDef* def = nullptr;
  std::unique_ptr<LineForm> form;  // built by the hot commands on their first run
  LineForm& Form() {
    if (!form) form = std::make_unique<LineForm>();
    return *form;
  }
};

// A three-character command code as one number, so that codes compare cheaply.
constexpr uint32_t PackedCode(std::string_view code) {
  if (code.size() != 3) return 0;
  return static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 8 | static_cast<unsigned char>(code[2]);
}

// Fills `out` from the line's text.
void CompileLine(std::string_view line, CompiledLine& out);

// A plain whole number: an optional sign and 1 to 15 decimal digits, not negative zero. Such
// texts compute exactly in doubles, so integer arithmetic gives the same answers.
bool PlainWholeNumber(std::string_view s, int64_t& value);

}  // namespace tw
