// Fuzz target: compiles arbitrary text as a complex expression, silently, and reads the result
// as text and as a truth value. Failures the language leaves unhandled must surface as
// EvalFailure, and a bound of the language as LimitReached; anything else (a crash, a leak, undefined behaviour, a hang) is a bug.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "interp/expression/expression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    tw::expr::ValuePtr v = tw::expr::CompileExpression(text, 1, true);
    if (!v) return 0;
    try {
      (void)v->AsString();
    } catch (const tw::expr::EvalFailure&) {
    }
    (void)v->AsBoolean();
  } catch (const tw::expr::EvalFailure&) {
  } catch (const tw::expr::LimitReached&) {
  }
  return 0;
}
