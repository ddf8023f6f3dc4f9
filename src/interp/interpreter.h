// Internal operations of the interpreter core shared between its files: resolution helpers,
// dispatch, control constructs and conditions. Command handlers use engine.h only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interp/engine.h"

namespace tw {

// ---- resolution (resolution.cpp) ----
// Resolution against one scope.
std::string GetVariableFromTable(Engine& e, std::string_view name, size_t scope, bool keepResolving,
                                 bool& found);
// '%name%' substitution preparing expression text: numbers inserted as they are, other texts
// as string literals.
std::string GetVariablesDelimed(Engine& e, std::string_view text);
// Compiles and reads a braced expression's inner text as text. Returns false when it gives no
// value (after ExpressionFailed when `requestStopOnFailure`).
bool EvaluateExpressionText(Engine& e, std::string_view inner, std::string& out, bool requestStopOnFailure);
// An expression gave no value: its messages were script errors; the run stops unless
// IGNOREERRORS is "1" or an ONERROR subroutine takes the error.
void ExpressionFailed(Engine& e);
// Prepares the inner text of a braced condition or value: plain resolution when it has no "%",
// otherwise GetVariablesDelimed.
std::string PrepareExpression(Engine& e, std::string_view inner);
bool ComplexExpressionsEnabled(Engine& e);
bool IgnoreErrors(Engine& e);

// ---- system variables (system_variables.cpp) ----
void DoVarAssigns(Engine& e, const std::string& variables, const std::string& filename, bool exefile);

// ---- dispatch (dispatch.cpp) ----
void Dispatch(Engine& e, Run& run, CompiledLine& cl, const std::string& line);
// Replaces commas inside braced whole parameters with the "\COMMA\" marker.
std::string PreprocessBracedParams(const std::string& params);

// ---- control constructs (control_flow.cpp) ----
// Skips a comment run or block comment starting at the line just taken (ptr - 1).
void HandleComments(Engine& e, Run& run, const std::string& line);
// Include: splices a file in place of the line just taken.
void HandleInclude(Engine& e, Run& run, const std::string& line);
void DoGoto(Engine& e, Run& run, const std::string& params);
void DoUntil(Engine& e, Run& run, const std::string& params);
void DoWhile(Engine& e, Run& run, const std::string& params);
void DoEndWhile(Engine& e, Run& run);
// IF> line; returns true when the line turned into a subroutine call (already performed).
void DoIf(Engine& e, Run& run, const std::string& params);
void DoElse(Engine& e, Run& run);
void DoGosub(Engine& e, Run& run, const std::string& params);
bool IsSubroutineReturn(const Run& run, const std::string& line);
void DoEndSub(Engine& e, Run& run, const std::string& params);
void DoSrt(Engine& e, Run& run, const std::string& params);
void DoSkipLabel(Engine& e, Run& run, const std::string& params);
void DoVbsBlock(Engine& e, Run& run);
void DoDialogBlock(Engine& e, Run& run, const std::string& params);
void DoExport(Engine& e, Run& run, const std::string& params);
void DoLabelToVar(Engine& e, Run& run, const std::string& params);
// Calls subroutine `name` as the gosub construct does (error hook, code runs).
void CallSubroutine(Engine& e, Run& run, const std::string& params);

// ---- conditions (conditions.cpp) ----
bool CompareTwoValues(Engine& e, const std::string& value, std::string& trueLabel, std::string& falseLabel,
                      bool perform);
// Turns IFW/IFE/IFD/IFC parameters into an IF> parameter text.
std::string ConvertIfTest(Engine& e, const std::string& code, const std::string& params);
// Evaluates a While/Until condition; sets the loop name.
bool LoopCondition(Engine& e, const std::string& code, const std::string& params, std::string& loopName);

// ---- logging (log.cpp) ----
void WriteVariableDump(Engine& e);

}  // namespace tw
