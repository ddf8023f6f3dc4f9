// Inside a loaded library: the engine services it calls go back to the engine (see module_host.h).
#include "modules/module_side_host.h"

#include "fileio/atomic_file.h"

namespace tw::modules {

namespace {
const ModuleHost* g_host = nullptr;
}

bool AcceptHost(const char* version, size_t apiSize, size_t builtSize, const ModuleHost* host) {
  if (!version || std::string_view(version) != TARNWICK_VERSION || apiSize != builtSize || !host) return false;
  g_host = host;
  return true;
}

}  // namespace tw::modules

namespace tw::fileio {

// The engine's file object: only the engine appends to it, so its bookkeeping stays in one place.
IoResult AtomicFile::Append(std::string_view bytes) {
  return IoResult::FromErrno(modules::g_host->appendToFile(this, bytes));
}

}  // namespace tw::fileio
