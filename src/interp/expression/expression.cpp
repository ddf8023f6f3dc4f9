// Complex expressions: the entry point that compiles a text into a tree of value nodes.
#include "interp/expression/expression.h"

#include "interp/expression/parser.h"

namespace tw::expr {

ValuePtr CompileExpression(std::string_view text, int errorLine, bool silent) {
  return CompileExpression(text, errorLine, silent, IdentifierHook{});
}

}  // namespace tw::expr
