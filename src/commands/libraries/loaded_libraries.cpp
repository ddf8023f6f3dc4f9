// The libraries held open for scripts and the terminate list of import files.
#include "commands/libraries/loaded_libraries.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <vector>

#include "commands/libraries/foreign_call.h"
#include "interp/text.h"

namespace tw::libraries {

namespace {

bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void* TryOpen(const std::string& name, std::string& error) {
  // A path is opened only when it names a regular file: reading a FIFO or a device would block
  // the engine or read something that is no library.
  struct stat st {};
  if (name.find('/') != std::string::npos && stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (error.empty()) error = name + " is not a regular file";
    return nullptr;
  }
  dlerror();
  void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* why = dlerror();
    if (error.empty()) error = why ? why : ("cannot open " + name);
  }
  return h;
}

std::map<void*, int>& Given() {
  static std::map<void*, int> given;
  return given;
}

struct TerminateEntry {
  std::string path;
  std::string function;
  void* handle;
};
std::vector<TerminateEntry>& TerminateList() {
  static std::vector<TerminateEntry> list;
  return list;
}

}  // namespace

OpenedLibrary OpenLibrary(const std::string& name, const std::string& engineDir) {
  OpenedLibrary out;
  if (name.empty()) {
    out.error = "no library named";
    return out;
  }
  std::vector<std::string> tries;
  auto addNames = [&](const std::string& n) {
    if (n.find('/') != std::string::npos) {
      // dlopen reads a name with a slash as a path, relative ones from the working folder.
      tries.push_back(n);
      return;
    }
    tries.push_back(n);
    if (IsFile(n)) tries.push_back("./" + n);
    if (!engineDir.empty() && IsFile(engineDir + "/" + n)) tries.push_back(engineDir + "/" + n);
  };
  addNames(name);
  if (name.size() > 4 && EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".dll"))
    addNames(name.substr(0, name.size() - 4) + ".so");
  for (const std::string& t : tries) {
    out.handle = TryOpen(t, out.error);
    if (out.handle) {
      out.error.clear();
      return out;
    }
  }
  return out;
}

uint64_t HandleNumber(void* handle) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)); }

void RememberHandle(void* handle) {
  if (handle) ++Given()[handle];
}

void* KnownHandle(uint64_t number) {
  void* h = reinterpret_cast<void*>(static_cast<uintptr_t>(number));
  return Given().count(h) ? h : nullptr;
}

bool ReleaseHandle(uint64_t number) {
  void* h = KnownHandle(number);
  if (!h) return false;
  auto it = Given().find(h);
  if (--it->second == 0) Given().erase(it);
  dlclose(h);
  return true;
}

void AddTerminate(const std::string& path, const std::string& functionName, const std::string& engineDir) {
  for (const TerminateEntry& t : TerminateList())
    if (t.path == path) return;
  OpenedLibrary lib = OpenLibrary(path, engineDir);
  if (!lib.handle) return;
  TerminateList().push_back({path, functionName, lib.handle});
}

void CallTerminateFunctions() {
  // Taken out first: a terminate function that asks for the stop itself must not run the list
  // again.
  std::vector<TerminateEntry> list;
  list.swap(TerminateList());
  for (const TerminateEntry& t : list) {
    if (!t.function.empty()) {
      if (void* fn = dlsym(t.handle, t.function.c_str())) {
        CallOutcome r = CallFunction(fn, ReturnKind::Int32, {});
        if (!r.ok)
          std::fprintf(stderr, "tarnwick: the terminate function %s of %s failed: %s\n", t.function.c_str(),
                       t.path.c_str(), r.error.c_str());
      }
    }
    dlclose(t.handle);
  }
}

}  // namespace tw::libraries
