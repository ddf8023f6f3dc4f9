// The mail commands: sending over SMTP and collecting a POP3 mailbox into a folder.
#pragma once

#include <string>
#include <vector>

#include "interp/handler_registry.h"

namespace tw {

class Engine;

void RegisterMailHandlers(HandlerRegistry& r);

namespace net {

// The mail commands' parameter rule: the first field is resolved; the rest is resolved as a
// whole and its first field resolved again, and so on; the last field is what remains. A comma
// brought in by a value therefore separates fields too.
std::vector<std::string> SplitMailParams(Engine& e, const std::string& params, size_t count);

}  // namespace net

}  // namespace tw
