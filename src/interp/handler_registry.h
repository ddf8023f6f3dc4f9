// Command handlers, registered by name. Each command family registers its handlers from its own
// file; the dispatcher finds them by the command table's handler name, ignoring case.
#pragma once

#include <string>
#include <string_view>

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

class HandlerRegistry {
 public:
  void Add(const char* name, HandlerFn fn);
  template <size_t N>
  void Add(const HandlerDef (&defs)[N]) {
    for (const HandlerDef& d : defs) Add(d.name, d.fn);
  }
  // nullptr when no handler of that name exists.
  HandlerFn Find(std::string_view name) const;
};

// The registry holding every handler of the engine, filled on first use.
const HandlerRegistry& Handlers();

// Registers every command family (commands/all_handlers.cpp).
void RegisterAllHandlers(HandlerRegistry& registry);

}  // namespace tw
