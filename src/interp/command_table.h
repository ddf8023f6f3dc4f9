// The command table: every command code with its handler name and minimum parameter count, in
// enumeration order. Handlers themselves are registered by name (handler_registry.h).
#pragma once

#include <span>
#include <string_view>

namespace tw {

struct CommandDef {
  const char* code;     // up to three upper-case characters
  const char* handler;  // handler name, found ignoring case
  int minimum;          // minimum parameter count (checked as commas >= minimum - 1)
};

std::span<const CommandDef> CommandTable();
// The table entry for a code, nullptr when the code has none.
const CommandDef* FindCommand(std::string_view code);

}  // namespace tw
