// Finding and loading the engine's libraries, once each.
#include "modules/module_loader.h"

#include <dlfcn.h>

#include <cerrno>

#include <map>
#include <mutex>
#include <vector>

#include "fileio/atomic_file.h"
#include "fileio/executable_dir.h"
#include "fileio/trusted_library.h"

#ifndef TARNWICK_VERSION
#error "TARNWICK_VERSION must name the engine's version"
#endif
#ifndef TARNWICK_MODULE_INSTALL_DIR
#error "TARNWICK_MODULE_INSTALL_DIR must name the folder the libraries are installed to"
#endif

namespace tw::modules {

namespace {

// Finds, opens and checks the engine's shared libraries and remembers the outcome for each name.
// LoadModule takes a lock and, on the first request for a name, runs Load, which tries the paths
// from Candidates in order until a library's entry function accepts the engine's version and table
// size. The library receives kHost, through which its file appends come back to AppendToFile.
int AppendToFile(fileio::AtomicFile* file, std::string_view bytes) {
  fileio::IoResult r = file->Append(bytes);
  // A failure without a code becomes EIO, because 0 would tell the library that the append
  // succeeded.
  return r.ok() ? 0 : (r.code != 0 ? r.code : EIO);
}

const ModuleHost kHost{&AppendToFile};

std::vector<std::string> Candidates(const char* name) {
  const std::string file = std::string("libtarnwick_") + name + ".so";
  const std::string dir = fileio::ExecutableDir();
  std::vector<std::string> paths{dir + "/" + file, dir + "/../lib/tarnwick/" + file,
                                 std::string(TARNWICK_MODULE_INSTALL_DIR) + "/" + file};
  // Where the Debian package puts them, for packaged executables run from anywhere.
  const std::string packaged = std::string("/usr/lib/tarnwick/") + file;
  // Avoids trying and listing the same path twice when the install folder is already the packaged
  // one.
  if (paths.back() != packaged) paths.push_back(packaged);
  return paths;
}

struct Loaded {
  const void* api = nullptr;
  std::string error;
};

Loaded Load(const char* name, size_t apiSize) {
  Loaded out;
  std::string firstError;
  for (const std::string& path : Candidates(name)) {
    std::string why;
    void* lib = fileio::OpenTrustedLibrary(path, why);
    if (!lib) {
      if (firstError.empty()) firstError = why;
      continue;
    }
    auto entry = reinterpret_cast<ModuleEntry>(::dlsym(lib, kModuleEntryName));
    // A library without the entry symbol is handled like one whose entry refuses: the search goes
    // on with the next path.
    const void* api = entry ? entry(TARNWICK_VERSION, apiSize, &kHost) : nullptr;
    if (api) {
      out.api = api;
      return out;
    }
    // Never unloaded: a library from another build may still have started threads.
    if (firstError.empty()) firstError = path + " belongs to another build of the engine";
  }
  out.error = firstError.empty() ? "libtarnwick_" + std::string(name) + ".so was not found in " + ModuleSearchPath(name)
                                 : firstError;
  return out;
}

}  // namespace

std::string ModuleSearchPath(const char* name) {
  std::string list;
  for (const std::string& path : Candidates(name)) {
    if (!list.empty()) list += ", ";
    list += path.substr(0, path.rfind('/'));
  }
  return list;
}

const void* LoadModule(const char* name, size_t apiSize, std::string& error) {
  static std::mutex mutex;
  static std::map<std::string, Loaded> loaded;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = loaded.find(name);
  // Failures are stored too, so a library missing at the first request stays unavailable for the
  // rest of the process. Loading happens under the lock, so two threads cannot load one name
  // twice.
  if (it == loaded.end()) it = loaded.emplace(name, Load(name, apiSize)).first;
  error = it->second.error;
  return it->second.api;
}

}  // namespace tw::modules
