// What the engine lends the libraries it loads: the few engine services their code calls, so a
// library never keeps a second copy of engine-wide state (the live temporary files, the number
// format a script has set).
#pragma once

#include <cstddef>
#include <string_view>

namespace tw::fileio {
class AtomicFile;
}  // namespace tw::fileio

namespace tw::modules {

struct ModuleHost {
  // fileio::AtomicFile::Append of the engine's own file object: 0, or the errno of the failure.
  int (*appendToFile)(fileio::AtomicFile* file, std::string_view bytes);
};

// Every library's one exported function: its table of functions when `version` and `apiSize`
// are those it was built with, else nullptr. `host` stays valid for the engine's life.
using ModuleEntry = const void* (*)(const char* version, size_t apiSize, const ModuleHost* host);
inline constexpr const char* kModuleEntryName = "TarnwickModuleApi";

}  // namespace tw::modules
