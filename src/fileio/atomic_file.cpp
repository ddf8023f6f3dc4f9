// Replacing files atomically, and the stale temporary files of earlier writers.
#include "fileio/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "fileio/live_temp_files.h"

namespace tw::fileio {

namespace {

constexpr time_t kStaleAfterSeconds = 60;
constexpr std::string_view kTempTag = ".tw-";

std::string BaseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& folder, std::string_view name) {
  std::string r = folder;
  if (r.back() != '/') r += '/';
  r += name;
  return r;
}

// The writer's process id when `name` is a temporary file of a writer of ours, whatever its
// target: ".TARGET.tw-PID-XXXXXX".
std::optional<pid_t> TempWriter(std::string_view name) {
  constexpr size_t kRandomTail = 7;  // "-XXXXXX"
  if (name.size() < 1 + kTempTag.size() + 1 + kRandomTail || name[0] != '.') return std::nullopt;
  if (name[name.size() - kRandomTail] != '-') return std::nullopt;
  std::string_view rest = name.substr(0, name.size() - kRandomTail);
  size_t digits = 0;
  while (digits < rest.size() && digits < 10 && rest[rest.size() - 1 - digits] >= '0' &&
         rest[rest.size() - 1 - digits] <= '9')
    ++digits;
  if (digits == 0) return std::nullopt;
  std::string_view number = rest.substr(rest.size() - digits);
  rest.remove_suffix(digits);
  if (rest.size() < 1 + kTempTag.size() || rest.substr(rest.size() - kTempTag.size()) != kTempTag) return std::nullopt;
  long long pid = 0;
  for (char c : number) pid = pid * 10 + (c - '0');
  if (pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

// A temporary file is stale once it is a minute old, belongs to this user and its writer is
// gone; `fresh` tells whether it may still become stale (it is ours but too young, or its
// writer still runs).
bool IsStale(int dirFd, const char* name, pid_t writer, time_t now, bool& fresh) {
  fresh = false;
  struct stat st {};
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_uid != ::geteuid()) return false;
  fresh = true;
  if (now - st.st_mtime < kStaleAfterSeconds) return false;
  if (::kill(writer, 0) == 0 || errno != ESRCH) return false;  // the writer may still be at work
  fresh = false;
  return true;
}

// Folders already read whole in this process, with the temporary files found there that were
// not stale yet: a later write looks at those again instead of reading the folder again, so
// writing many files into a folder of many files reads it once.
struct FolderScans {
  std::mutex lock;
  std::unordered_map<std::string, std::vector<std::string>> pending;
};
FolderScans& Scans() {
  static FolderScans scans;
  return scans;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Rewrites an existing file in place (for files in folders the user may not write to).
IoResult WriteInPlace(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return IoResult::FromErrno(errno);
  int err = WriteAll(fd, bytes);
  if (err == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) err = errno;
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  return IoResult::FromErrno(err);
}

mode_t CurrentUmask() {
  mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ResolveWriteTarget(const std::string& path) {
  std::string target = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  return target;
}

void RemoveStaleTempFiles(const std::string& target) {
  const std::string folder = FolderOf(target);
  FolderScans& scans = Scans();
  std::lock_guard<std::mutex> guard(scans.lock);
  auto known = scans.pending.find(folder);
  const bool scanned = known != scans.pending.end();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const time_t now = std::time(nullptr);
  std::vector<std::string> stillPending;
  auto consider = [&](const char* name) {
    std::optional<pid_t> writer = TempWriter(name);
    if (!writer) return;
    bool fresh = false;
    if (IsStale(::dirfd(dir), name, *writer, now, fresh)) ::unlinkat(::dirfd(dir), name, 0);
    else if (fresh) stillPending.emplace_back(name);
  };
  if (scanned) {
    for (const std::string& name : known->second) consider(name.c_str());
  } else {
    while (dirent* e = ::readdir(dir)) consider(e->d_name);
  }
  ::closedir(dir);
  scans.pending[folder] = std::move(stillPending);
}

AtomicFile::AtomicFile(std::string target, std::string temp, int fd)
    : m_target(std::move(target)), m_temp(std::move(temp)), m_fd(fd) {
  RegisterLiveTempFile(m_temp.c_str());
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : m_target(std::move(other.m_target)), m_temp(std::move(other.m_temp)), m_fd(other.m_fd) {
  other.m_temp.clear();
  other.m_fd = -1;
}

AtomicFile::~AtomicFile() { Abandon(); }

void AtomicFile::Abandon() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (m_temp.empty()) return;
  ::unlink(m_temp.c_str());
  UnregisterLiveTempFile(m_temp.c_str());
  m_temp.clear();
}

AtomicStart AtomicFile::Begin(const std::string& path, const AtomicWriteOptions& options) {
  AtomicStart s;
  if (path.empty()) {
    static_cast<IoResult&>(s) = IoResult::Of(IoFailure::NotFound);
    return s;
  }
  std::string target = options.links == Links::ReplaceTarget ? ResolveWriteTarget(path) : path;
  struct stat old {};
  bool exists = ::lstat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) {
    static_cast<IoResult&>(s) = IoResult::Of(IoFailure::IsFolder);
    return s;
  }
  // Renaming over a device, pipe or socket would put a regular file where it was.
  if (exists && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
    static_cast<IoResult&>(s) = IoResult::Of(IoFailure::NotRegular);
    return s;
  }
  bool keepMode = exists && S_ISREG(old.st_mode);

  RemoveStaleTempFiles(target);
  std::string temp = JoinPath(FolderOf(target), "." + BaseOf(target) + std::string(kTempTag) +
                                                    std::to_string(::getpid()) + "-XXXXXX");
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    static_cast<IoResult&>(s) = IoResult::FromErrno(errno);
    return s;
  }
  if (keepMode) {
    // Owner first: a change of owner may clear set-id bits that the mode then restores. Another
    // owner cannot be kept without privileges; the file then belongs to the writer.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    }
    ::fchmod(fd, old.st_mode & 07777);
  } else {
    mode_t mode = options.newFileMode & 07777;
    if (options.applyUmask) mode &= ~CurrentUmask();
    ::fchmod(fd, mode);
  }
  s.file.emplace(AtomicFile(std::move(target), std::move(temp), fd));
  return s;
}

IoResult AtomicFile::Append(std::string_view bytes) {
  if (m_fd < 0) return IoResult::FromErrno(EBADF);
  int err = WriteAll(m_fd, bytes);
  if (err) Abandon();
  return IoResult::FromErrno(err);
}

IoResult AtomicFile::Commit() {
  if (m_fd < 0) return IoResult::FromErrno(EBADF);
  int err = ::fsync(m_fd) == 0 ? 0 : errno;
  int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(m_temp.c_str(), m_target.c_str()) != 0) err = errno;
  if (err) {
    Abandon();
    return IoResult::FromErrno(err);
  }
  UnregisterLiveTempFile(m_temp.c_str());
  m_temp.clear();
  int dfd = ::open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);  // makes the rename itself durable; a failure here loses nothing
    ::close(dfd);
  }
  return {};
}

IoResult WriteFileAtomically(const std::string& path, std::string_view bytes,
                             const AtomicWriteOptions& options) {
  AtomicStart s = AtomicFile::Begin(path, options);
  if (!s.ok()) {
    if (options.fallback == Fallback::InPlaceWhenFolderReadOnly &&
        (s.code == EACCES || s.code == EPERM || s.code == EROFS)) {
      std::string target = options.links == Links::ReplaceTarget ? ResolveWriteTarget(path) : path;
      struct stat st {};
      if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return WriteInPlace(target, bytes);
    }
    return s;
  }
  if (IoResult r = s.file->Append(bytes); !r.ok()) return r;
  return s.file->Commit();
}

FolderLock::FolderLock(const std::string& folder) {
  m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_fd < 0) {
    m_error = errno;
    return;
  }
  while (::flock(m_fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    m_error = errno;
    ::close(m_fd);
    m_fd = -1;
    return;
  }
}

FolderLock::~FolderLock() {
  if (m_fd >= 0) ::close(m_fd);  // releases the lock
}

}  // namespace tw::fileio
