// The shell file operation: copy, move, rename and delete, with wildcards in the source, never
// asking anything, and giving a colliding target a new name unless told to overwrite.
//
// Rename-on-collision naming follows the desktop file managers: the first copy of "name.ext" is
// "name (copy).ext", the next ones "name (copy 2).ext", "name (copy 3).ext" ... (the first free
// name wins). The extension is the part from the last dot of a file's name; a leading dot does
// not start an extension (".profile" -> ".profile (copy)"), ".tar.gz"-style names keep both parts
// ("logs (copy).tar.gz"), and folders have none ("photos (copy)").
//
// Targets: a target that is an existing folder, ends with "/", or receives a source with
// wildcards is a folder; it is created when missing and every source goes into it under its own
// name. Otherwise the target is the new path of the one source (missing parent folders are
// created). A rename never moves: a new name without "/" stays in the source's folder.
// Copying a file onto itself always makes a copy under a new name; moving one onto itself does
// nothing. "Itself" is decided by device and inode after resolving links: a link and its target,
// or two hard links, are one file; a move or rename of one onto the other with overwriting on is
// refused (EINVAL) and changes nothing. With overwriting on, folders are merged and files replaced; a file never replaces a
// folder or the other way round. Copies go to a temporary file beside the target first and are
// renamed into place, so a failed copy leaves the old target untouched. Copies keep permission
// bits and modification times; symbolic links inside copied folders stay links.
#pragma once

#include <string>
#include <string_view>

namespace tw::files {

enum class ShellOp { Copy, Move, Rename, Delete };

// Outcome of one operation: `code` is 0 when every part was done, otherwise the system error
// number (errno) of the first part that failed; the remaining parts are still attempted.
struct ShellOpResult {
  int code = 0;
  // Delete only: a source that names the root, the working folder or a folder above it (also
  // spelled ".", ".." or through links, or matched by a mask). Nothing is deleted then and
  // `code` is EPERM.
  std::string refusedPath;
  bool ok() const { return code == 0; }
};

// Runs the operation. `target` is ignored for Delete.
ShellOpResult ShellFileOperation(ShellOp op, std::string_view source, std::string_view target,
                                 bool overwrite);

// True when deleting `source` (one path, no wildcards) would remove the root, the working folder
// or a folder above it: a last part "." or "..", or a path that resolves (its folder part through
// links) to one of them. A symbolic link is never protected: deleting it removes only the link.
bool ProtectedFromDeletion(const std::string& source);

// The n-th collision name of `name` (n >= 1): "a.txt" -> "a (copy).txt", "a (copy 2).txt" ...
std::string CollisionName(std::string_view name, bool isDir, int n);

}  // namespace tw::files
