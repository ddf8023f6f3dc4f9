// Inside a loaded library: checking the engine that loads it, and keeping its services.
#pragma once

#include <cstddef>
#include <string_view>

#include "modules/module_host.h"

namespace tw::modules {

// True, and the host kept, when the engine is the build this library belongs to.
bool AcceptHost(const char* version, size_t apiSize, size_t builtSize, const ModuleHost* host);

// Defines the library's entry: `Api` is its table type, `table` its one instance.
#define TARNWICK_MODULE_ENTRY(Api, table)                                                          \
  extern "C" __attribute__((visibility("default"))) const void* TarnwickModuleApi(                \
      const char* version, size_t apiSize, const ::tw::modules::ModuleHost* host) {               \
    return ::tw::modules::AcceptHost(version, apiSize, sizeof(Api), host) ? &(table) : nullptr;   \
  }

}  // namespace tw::modules
