// The folder of the running engine's own executable, where its libraries are looked for.
#pragma once

#include <string>

namespace tw::fileio {

// The folder of /proc/self/exe ("." when it cannot be read).
std::string ExecutableDir();

}  // namespace tw::fileio
