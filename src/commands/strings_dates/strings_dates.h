// The groups of the strings-and-dates family, each registered from its own file.
#pragma once

#include "interp/handler_registry.h"

namespace tw {

void RegisterStringHandlers(HandlerRegistry& r);  // strings_commands.cpp: case, trim, replace, separate
void RegisterDateHandlers(HandlerRegistry& r);    // dates_commands.cpp: date and time arithmetic
void RegisterClockHandlers(HandlerRegistry& r);   // clock_commands.cpp: clock reading and stamps

}  // namespace tw
