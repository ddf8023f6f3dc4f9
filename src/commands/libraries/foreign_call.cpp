// Calls through libffi, with a fault guard around the callee.
#include "commands/libraries/foreign_call.h"

#include <ffi.h>
#include <setjmp.h>
#include <signal.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tw::libraries {

namespace {

// SIGABRT is what abort(), a failed assertion and the C library's own checks (heap corruption
// found by malloc or free) end a process with.
constexpr std::array<int, 5> kFaultSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// The guard of the call in progress (calls are made on the engine's thread, one at a time, but
// thread_local keeps another thread's fault from jumping into this one).
thread_local sigjmp_buf* t_guard = nullptr;
thread_local volatile int t_signal = 0;
thread_local void* volatile t_address = nullptr;

void OnFault(int sig, siginfo_t* info, void*) {
  if (t_guard == nullptr) {
    // Not inside a guarded call: the fault is the engine's own; die as without the guard.
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  t_signal = sig;
  t_address = info ? info->si_addr : nullptr;
  siglongjmp(*t_guard, 1);
}

// The alternate stack the fault handler runs on; allocated once, kept for the process.
void* FaultStack(size_t& size) {
  static size_t stackSize = 64 * 1024 > static_cast<size_t>(SIGSTKSZ) ? 64 * 1024 : static_cast<size_t>(SIGSTKSZ);
  static void* stack = std::malloc(stackSize);
  size = stackSize;
  return stack;
}

std::string DescribeFault(int sig, void* address) {
  char where[40];
  std::snprintf(where, sizeof where, "%p", address);
  switch (sig) {
    case SIGSEGV: return std::string("Access violation (SIGSEGV) at address ") + where;
    case SIGBUS: return std::string("Bus error (SIGBUS) at address ") + where;
    case SIGILL: return std::string("Illegal instruction (SIGILL) at address ") + where;
    case SIGFPE: return std::string("Arithmetic fault (SIGFPE) at address ") + where;
    case SIGABRT:
      return "Abort (SIGABRT): the function ended itself (abort, a failed assertion, or damaged memory "
             "found by the C library)";
  }
  return "Signal " + std::to_string(sig);
}

// Installs the fault handlers and the alternate stack for one call; puts the previous ones back.
class FaultGuard {
 public:
  FaultGuard() {
    size_t size = 0;
    stack_t alt{};
    alt.ss_sp = FaultStack(size);
    alt.ss_size = size;
    alt.ss_flags = 0;
    m_altSet = alt.ss_sp != nullptr && sigaltstack(&alt, &m_oldAlt) == 0;
    struct sigaction sa {};
    sa.sa_sigaction = OnFault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < kFaultSignals.size(); ++i) sigaction(kFaultSignals[i], &sa, &m_old[i]);
  }
  ~FaultGuard() {
    for (size_t i = 0; i < kFaultSignals.size(); ++i) sigaction(kFaultSignals[i], &m_old[i], nullptr);
    if (m_altSet) sigaltstack(&m_oldAlt, nullptr);
  }
  FaultGuard(const FaultGuard&) = delete;
  FaultGuard& operator=(const FaultGuard&) = delete;

 private:
  std::array<struct sigaction, kFaultSignals.size()> m_old{};
  stack_t m_oldAlt{};
  bool m_altSet = false;
};

// The call itself, apart from anything with a destructor: a fault leaves it by siglongjmp.
bool GuardedFfiCall(ffi_cif* cif, void (*fn)(), void* result, void** values) {
  sigjmp_buf jump;
  if (sigsetjmp(jump, 1) != 0) {
    t_guard = nullptr;
    return false;
  }
  t_guard = &jump;
  ffi_call(cif, fn, result, values);
  t_guard = nullptr;
  return true;
}

}  // namespace

CallOutcome CallFunction(void* function, ReturnKind returns, const std::vector<CallArgument>& arguments) {
  CallOutcome out;
  size_t integers = 0;
  for (const CallArgument& a : arguments)
    if (a.kind != CallArgument::Kind::Double) ++integers;
  const size_t padding = integers < kPaddedIntegerArguments ? kPaddedIntegerArguments - integers : 0;
  const size_t count = arguments.size() + padding;

  std::vector<ffi_type*> types(count);
  std::vector<void*> values(count);
  // Stable storage for the cells libffi reads from.
  std::vector<int64_t> integerCells(count, 0);
  std::vector<double> realCells(count, 0);
  std::vector<void*> addressCells(count, nullptr);
  for (size_t i = 0; i < count; ++i) {
    if (i >= arguments.size()) {
      types[i] = &ffi_type_sint64;
      values[i] = &integerCells[i];
      continue;
    }
    const CallArgument& a = arguments[i];
    switch (a.kind) {
      case CallArgument::Kind::Integer:
        integerCells[i] = a.integer;
        types[i] = &ffi_type_sint64;
        values[i] = &integerCells[i];
        break;
      case CallArgument::Kind::Address:
        addressCells[i] = a.address;
        types[i] = &ffi_type_pointer;
        values[i] = &addressCells[i];
        break;
      case CallArgument::Kind::Double:
        realCells[i] = a.real;
        types[i] = &ffi_type_double;
        values[i] = &realCells[i];
        break;
    }
  }
  ffi_type* rtype = returns == ReturnKind::Double ? &ffi_type_double
                    : returns == ReturnKind::Int64 ? &ffi_type_sint64
                                                   : &ffi_type_sint32;
  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(count), rtype, types.data()) != FFI_OK) {
    out.error = "the call could not be prepared";
    return out;
  }
  // libffi writes integer returns narrower than a register as a whole ffi_arg.
  union {
    ffi_arg word;
    ffi_sarg sword;
    double real;
    unsigned char bytes[16];
  } result{};

  bool finished;
  {
    FaultGuard guard;
    finished = GuardedFfiCall(&cif, reinterpret_cast<void (*)()>(function), &result, values.data());
  }
  if (!finished) {
    out.error = DescribeFault(t_signal, t_address);
    return out;
  }
  out.ok = true;
  switch (returns) {
    case ReturnKind::Int32: out.integer = static_cast<int32_t>(result.sword); break;
    case ReturnKind::Int64: out.integer = static_cast<int64_t>(result.sword); break;
    case ReturnKind::Double: out.real = result.real; break;
  }
  return out;
}

}  // namespace tw::libraries
