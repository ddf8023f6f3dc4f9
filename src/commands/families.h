// Registration of the command families. Each family registers its handlers from its own file.
#pragma once

#include "interp/handler_registry.h"

namespace tw {

void RegisterCoreHandlers(HandlerRegistry& r);           // interp/: Let, arithmetic, arrays, macro, wait, console
void RegisterFileHandlers(HandlerRegistry& r);           // commands/files*: files and directories
void RegisterIniRegistryHandlers(HandlerRegistry& r);    // commands/ini*, commands/registry*
void RegisterStringDateHandlers(HandlerRegistry& r);     // commands/strings*, commands/dates*
void RegisterProcessHandlers(HandlerRegistry& r);        // commands/processes*
void RegisterRegexEncodingHandlers(HandlerRegistry& r);  // commands/regex*, commands/encodings*
void RegisterEnvironmentHandlers(HandlerRegistry& r);    // commands/environment*
void RegisterStartupHandlers(HandlerRegistry& r);        // startup/: WaitReady

}  // namespace tw
