// Libraries of the engine loaded on first use: the network, sound, sheet-file and controls code
// and the large system libraries behind them (libcurl, GMime, PulseAudio, liborcus, AT-SPI) are
// kept out of the engine's start, so a script that uses none of them starts without loading them.
#pragma once

#include <cstddef>
#include <string>

#include "modules/module_host.h"

namespace tw::modules {

// The table of functions the named library ("net" for libtarnwick_net.so) offers, or nullptr
// with `error` saying why it is not available (not found, not loadable, from another build of
// the engine). The library is looked for beside the engine, in ../lib/tarnwick/ from there, and
// in the folder the engine installs it to, and in /usr/lib/tarnwick/ (the Debian package's). Loaded
// once; later calls give the same answer.
// Safe to call from any thread.
const void* LoadModule(const char* name, size_t apiSize, std::string& error);

// The folders searched, in order (for messages and the tests).
std::string ModuleSearchPath(const char* name);

}  // namespace tw::modules
