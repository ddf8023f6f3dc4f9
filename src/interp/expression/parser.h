// The expression grammar: text to a tree of nodes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "interp/expression/node.h"

namespace tw::expr {

// Offered every identifier that is not a standard name, with its parsed arguments; returns a
// node or nullptr ("Unknown Identifier %s").
using IdentifierHook =
    std::function<NodePtr(const std::string& name, const std::vector<NodePtr>& params)>;

// Parses `text` under the current report settings; nullptr when it yields no value. Raises
// EvalFailure when a number literal does not convert.
NodePtr ParseExpression(std::string_view text, const IdentifierHook& hook = {});

// CompileExpression with an identifier hook.
ValuePtr CompileExpression(std::string_view text, int errorLine, bool silent,
                           const IdentifierHook& hook);

}  // namespace tw::expr
