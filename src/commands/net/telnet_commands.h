// The telnet commands of the network family.
#pragma once

#include "interp/handler_registry.h"

namespace tw {

void RegisterTelnetHandlers(HandlerRegistry& r);

}  // namespace tw
