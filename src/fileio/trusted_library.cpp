// Checking a library file's owner and rights before it is loaded.
#include "fileio/trusted_library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::fileio {

namespace {

bool OwnedByUs(const struct stat& st) { return st.st_uid == 0 || st.st_uid == ::geteuid(); }

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool TrustedLibraryFile(const std::string& path, std::string& why) {
  struct stat link {};
  struct stat file {};
  struct stat folder {};
  const std::string dir = FolderOf(path);
  if (::lstat(path.c_str(), &link) != 0 || ::stat(path.c_str(), &file) != 0 || ::stat(dir.c_str(), &folder) != 0) {
    why = path + " cannot be examined";
    return false;
  }
  if (!OwnedByUs(link) || !OwnedByUs(file) || !OwnedByUs(folder)) {
    why = path + " belongs to another user";
    return false;
  }
  if ((file.st_mode & S_IWOTH) || ((folder.st_mode & S_IWOTH) && !(folder.st_mode & S_ISVTX))) {
    why = path + " can be changed by every user";
    return false;
  }
  return true;
}

void* OpenTrustedLibrary(const std::string& path, std::string& error) {
  error.clear();
  if (::access(path.c_str(), F_OK) != 0) return nullptr;
  if (!TrustedLibraryFile(path, error)) {
    error += ": not loaded";
    return nullptr;
  }
  // RTLD_LOCAL: what a library shares with the engine by name stays the library's own copy.
  void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) error = ::dlerror();
  return lib;
}

}  // namespace tw::fileio
