// The parts of the regular-expression and encodings family, each registering its own handlers.
#pragma once

#include "interp/handler_registry.h"

namespace tw {

void RegisterRegexCommands(HandlerRegistry& r);     // regex_commands.cpp: RegEx
void RegisterEncodingCommands(HandlerRegistry& r);  // encoding_commands.cpp: Crypt, Base64, HTML
void RegisterColorCommands(HandlerRegistry& r);     // color_commands.cpp: RGB, ColorToRGB

}  // namespace tw
