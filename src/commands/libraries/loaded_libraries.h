// The shared libraries the engine holds open for scripts: opening by name, the handles scripts
// are given, and the terminate functions to call when the engine stops.
#pragma once

#include <cstdint>
#include <string>

namespace tw::libraries {

// One dlopen of a library. `handle` is nullptr when it failed; `error` then says why.
struct OpenedLibrary {
  void* handle = nullptr;
  std::string error;
};

// Opens a library by the name a script wrote: a path (relative to the working folder when it
// holds "/"), else the dynamic linker's search; a plain name the linker cannot find is also
// looked for in the working folder and the engine's folder, and a name ending in ".dll" also as
// NAME.so. Symbols are bound at once (RTLD_NOW), so a library with a missing dependency fails
// here rather than ending the process at its first call.
OpenedLibrary OpenLibrary(const std::string& name, const std::string& engineDir);

// The handle's number as scripts see it (never 0 for an open library).
uint64_t HandleNumber(void* handle);

// Handles given to scripts by LibLoad and import files, counted per handle: a number a script
// passes is used only when it is one of these, so a made-up number can never reach dlsym.
void RememberHandle(void* handle);
void* KnownHandle(uint64_t number);
// Forgets one reference of the handle and closes the library once; false for unknown numbers.
bool ReleaseHandle(uint64_t number);

// The terminate functions of import files: each library (by its path) is listed once and holds
// its own reference, so the library is still loaded when its terminate function is called.
void AddTerminate(const std::string& path, const std::string& functionName, const std::string& engineDir);
// Calls every listed terminate function that its library exports, closes the libraries and
// empties the list.
void CallTerminateFunctions();

}  // namespace tw::libraries
