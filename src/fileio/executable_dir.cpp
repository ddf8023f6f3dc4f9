// The running engine's folder.
#include "fileio/executable_dir.h"

#include <unistd.h>

namespace tw::fileio {

// Derives the folder by cutting the last component off the path that the /proc/self/exe link
// holds.
std::string ExecutableDir() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  // readlink adds no terminating null, so n sets the length.
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace tw::fileio
