// Replacing a file so that a crash, a kill or a full disk leaves either the old or the whole new
// content: the new content goes to a temporary file beside the target, is flushed and renamed
// over it.
//
// Temporary files are named ".NAME.tw-PID-XXXXXX" (NAME the target's name, PID the writer's
// process id). They are removed on every path out of a write, by the signal handlers of
// live_temp_files.h where those are installed, and otherwise by a later write into the same
// folder: a temporary file older than a minute whose writer process is gone is stale and removed
// before the write starts. A process reads a folder for them once; later writes there look again
// only at the temporary files that were not stale yet, so writing many files into a large folder
// does not read it each time.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "fileio/io_result.h"

namespace tw::fileio {

enum class Links {
  ReplaceTarget,  // a symbolic link is followed: the file it names gets the new content
  ReplaceLink,    // a symbolic link at the path is itself replaced by the new file
};

enum class Fallback {
  None,
  // When no file can be created beside an existing target (a folder the user may not write
  // to), the target is rewritten in place; that write is not atomic. Only WriteFileAtomically.
  InPlaceWhenFolderReadOnly,
};

struct AtomicWriteOptions {
  Links links = Links::ReplaceTarget;
  Fallback fallback = Fallback::None;
  // A new file's mode; an existing target's mode and owner (when allowed) carry over.
  mode_t newFileMode = 0600;
  bool applyUmask = false;  // whether the umask reduces newFileMode
};

struct AtomicStart;

// One replacement in progress. Destroying it without Commit removes the temporary file.
class AtomicFile {
 public:
  // Resolves the target, refuses one that exists and is not a regular file (IsFolder,
  // NotRegular), removes stale temporary files in the target's folder and creates a new one.
  static AtomicStart Begin(const std::string& path, const AtomicWriteOptions& options = {});

  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  // The temporary file, open for writing; callers may also set its mode or times.
  int fd() const { return m_fd; }
  const std::string& tempPath() const { return m_temp; }
  // The path that Commit replaces (the link's target under Links::ReplaceTarget).
  const std::string& target() const { return m_target; }

  IoResult Append(std::string_view bytes);
  // Flushes the temporary file, renames it over the target and flushes the folder. On failure
  // the temporary file is removed and the target is untouched.
  IoResult Commit();

 private:
  AtomicFile(std::string target, std::string temp, int fd);
  void Abandon();
  std::string m_target;
  std::string m_temp;
  int m_fd = -1;
};

struct [[nodiscard]] AtomicStart : IoResult {
  std::optional<AtomicFile> file;  // set on success
};

// Replaces (or creates) the file at `path` with `bytes`.
IoResult WriteFileAtomically(const std::string& path, std::string_view bytes,
                             const AtomicWriteOptions& options = {});

// The path a write under Links::ReplaceTarget replaces: the link's target when `path` resolves,
// `path` itself otherwise.
std::string ResolveWriteTarget(const std::string& path);
// The folder part of a path ("." for a bare name, "/" for a name in the root).
std::string FolderOf(const std::string& path);

// Removes the stale temporary files in the folder of `target` (see above). Called by Begin;
// exposed for the writers that lock first.
void RemoveStaleTempFiles(const std::string& target);

// An exclusive lock (flock) on a folder, held for the object's lifetime. Writers of files in
// one folder that take it never interleave their read-modify-write cycles. A folder that cannot
// be opened gives no lock (held() false); the write then goes ahead unlocked.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool held() const { return m_fd >= 0; }
  // The errno value of a lock that could not be taken.
  int error() const { return m_error; }

 private:
  int m_fd = -1;
  int m_error = 0;
};

}  // namespace tw::fileio
