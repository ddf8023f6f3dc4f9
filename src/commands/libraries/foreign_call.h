// One call of a function in a shared library, built with libffi and guarded against the faults
// a wrong argument list causes in the callee.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tw::libraries {

// One argument cell. Whole numbers and addresses travel as 64-bit integer cells: a function
// taking an int reads the low half, one taking a long or a pointer the whole cell.
struct CallArgument {
  enum class Kind { Integer, Address, Double } kind = Kind::Integer;
  int64_t integer = 0;
  void* address = nullptr;
  double real = 0;
};

enum class ReturnKind { Int32, Int64, Double };

struct CallOutcome {
  bool ok = false;
  int64_t integer = 0;  // Int32 and Int64 returns
  double real = 0;      // Double returns
  std::string error;    // what went wrong when !ok (the signal and the faulting address)
};

// Fewer integer arguments than this are made up with zero cells. The System V ABIs pass the
// first six (x86-64) or eight (AArch64) integer arguments in registers; without the padding a
// callee expecting more would read whatever those registers held, possibly a live pointer into
// the engine, and write through it. A zero is a null pointer, which faults instead.
inline constexpr size_t kPaddedIntegerArguments = 8;

// Calls `function` with `arguments` (in order) and reads its return value as `returns`. A
// SIGSEGV, SIGBUS, SIGILL or SIGFPE raised inside the callee ends the call (on an alternate
// stack, so a callee that overflows the stack is caught too) and is described in `error`.
// What the library's own state is after such a fault is the library's affair.
CallOutcome CallFunction(void* function, ReturnKind returns, const std::vector<CallArgument>& arguments);

}  // namespace tw::libraries
