// File identity.
#include "fileio/file_identity.h"

#include <sys/stat.h>

namespace tw::fileio {

// Compares files by what stat or lstat reports, so differently spelled paths can match.
std::optional<FileId> IdentityOf(const std::string& path, Follow follow) {
  struct stat st {};
  int rc = follow == Follow::Links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

bool SameFile(const std::string& a, const std::string& b) {
  std::optional<FileId> ia = IdentityOf(a, Follow::Links);
  // Two empty optionals compare equal, so without testing ia two missing paths would match.
  return ia && ia == IdentityOf(b, Follow::Links);
}

}  // namespace tw::fileio
