// Command handlers, registered by name. Each command family registers its handlers from its own
// file; the dispatcher finds them by the command table's handler name, ignoring case.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

namespace tw {

class Engine;

// A handler receives the raw parameter text of its line. It resolves values through
// Engine::GetVariable, stores results with Engine::PutVariable and reports script errors with
// Engine::PerformError.
using HandlerFn = void (*)(Engine& engine, const std::string& params);

struct HandlerDef {
  const char* name;
  HandlerFn fn;
};

// The handler name under which the dialogs family registers the reader of dialog blocks; it
// consumes the block, leaving the run's pointer after it.
inline constexpr const char* kDialogBlockReader = "ReadDialogBlock";
// The handler names of the dialog commands the dispatcher reaches directly: the reset of a
// dialog's action, and the bindings of subroutines to dialog and tray icon events (after the
// dispatcher has checked their parameter counts).
inline constexpr const char* kResetDialogAction = "ResetDialogAction";
inline constexpr const char* kAddDialogHandler = "AddDialogHandler";
inline constexpr const char* kAddTrayHandler = "AddTrayHandler";
// The handler name under which the screen text family registers GetTextInit/GetTextReset, which
// the dispatcher reaches directly (the command table gives that code no handler).
inline constexpr const char* kTextCaptureReset = "GetTextReset";

// A family's hook, called by the engine: at the end of every run that is not a code run (after
// the run's family states were released), or on every turn of the pump.
using EngineHookFn = void (*)(Engine& engine);

// What a wait blocks on: at most `maxMs` milliseconds, ending early when a desktop event arrives
// or one of `fds` can be read.
struct WaitPlan {
  int64_t maxMs = 0;
  std::vector<int> fds;
};
// A family's say in every wait: it lowers plan.maxMs to the moment its next tick is due and adds
// the file descriptors whose readiness must wake the engine.
using WaitHookFn = void (*)(Engine& engine, WaitPlan& plan);
// A family's look at every line of a run before the line is recognised (commands that a family
// adds at run time, such as the functions of import files).
using LineHookFn = void (*)(Engine& engine, const std::string& line);

class HandlerRegistry {
 public:
  // Registers a handler; a name registered twice is a programming error and ends the process
  // with a message naming it.
  void Add(const char* name, HandlerFn fn);
  template <size_t N>
  void Add(const HandlerDef (&defs)[N]) {
    for (const HandlerDef& d : defs) Add(d.name, d.fn);
  }
  // nullptr when no handler of that name exists.
  HandlerFn Find(std::string_view name) const;
  // Every registered name, upper-cased.
  std::vector<std::string> Names() const;

  // A parameter the run's log shows as "****" (a password): positional field `index` (from 0)
  // of the lines of the handler `name`.
  void AddSecretField(const char* name, size_t index);
  // That field of a handler, std::string::npos when it has none.
  size_t SecretField(std::string_view name) const;

  void AddRunEndHook(EngineHookFn fn) { m_runEndHooks.push_back(fn); }
  void AddTickHook(EngineHookFn fn) { m_tickHooks.push_back(fn); }
  void AddWaitHook(WaitHookFn fn) { m_waitHooks.push_back(fn); }
  // Run-start hooks run when a run that is not a code run is about to run its first line; stop
  // hooks when the engine stops (a stop request, and the end of the engine).
  void AddRunStartHook(EngineHookFn fn) { m_runStartHooks.push_back(fn); }
  void AddStopHook(EngineHookFn fn) { m_stopHooks.push_back(fn); }
  void AddLineHook(LineHookFn fn) { m_lineHooks.push_back(fn); }
  const std::vector<EngineHookFn>& RunStartHooks() const { return m_runStartHooks; }
  const std::vector<EngineHookFn>& StopHooks() const { return m_stopHooks; }
  const std::vector<LineHookFn>& LineHooks() const { return m_lineHooks; }
  const std::vector<WaitHookFn>& WaitHooks() const { return m_waitHooks; }
  const std::vector<EngineHookFn>& RunEndHooks() const { return m_runEndHooks; }
  const std::vector<EngineHookFn>& TickHooks() const { return m_tickHooks; }

 private:
  std::vector<EngineHookFn> m_runEndHooks;
  std::vector<EngineHookFn> m_tickHooks;
  std::vector<WaitHookFn> m_waitHooks;
  std::vector<EngineHookFn> m_runStartHooks;
  std::vector<EngineHookFn> m_stopHooks;
  std::vector<LineHookFn> m_lineHooks;
  std::unordered_map<std::string, size_t> m_secretFields;  // by upper-cased handler name
};

// The registry holding every handler of the engine, filled on first use.
const HandlerRegistry& Handlers();

// Registers every command family (commands/all_handlers.cpp).
void RegisterAllHandlers(HandlerRegistry& registry);

}  // namespace tw
