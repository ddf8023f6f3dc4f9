// The FTP commands of the network family.
#pragma once

#include "interp/handler_registry.h"

namespace tw {

void RegisterFtpHandlers(HandlerRegistry& r);

}  // namespace tw
