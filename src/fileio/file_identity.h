// Whether two paths name the same file: equal device and inode, as mv and cp decide it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace tw::fileio {

struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId&) const = default;
};

enum class Follow { Links, NoLinks };

// The identity of what `path` names; nothing when it does not exist.
std::optional<FileId> IdentityOf(const std::string& path, Follow follow);

// True when both paths exist and, after resolving symbolic links, are one file (also through a
// hard link or a link to a link).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace tw::fileio
