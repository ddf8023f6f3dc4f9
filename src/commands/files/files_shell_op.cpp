// The shell file operation (naming and target rules in files_shell_op.h).
#include "commands/files/files_shell_op.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "commands/files/files_match.h"
#include "fileio/atomic_file.h"
#include "fileio/file_identity.h"

namespace fs = std::filesystem;

namespace tw::files {

namespace {

constexpr int kMaxCollisionTries = 100000;

std::string StripTrailingSlashes(std::string_view p) {
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  return std::string(p);
}

std::string BaseName(std::string_view p) {
  size_t s = p.rfind('/');
  return std::string(s == std::string_view::npos ? p : p.substr(s + 1));
}

// The folder part of a path without its final "/" ("" for a bare name, "/" for the root).
std::string Parent(std::string_view p) {
  size_t s = p.rfind('/');
  if (s == std::string_view::npos) return "";
  if (s == 0) return "/";
  return std::string(p.substr(0, s));
}

std::string Join(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string r(folder);
  if (r.back() != '/') r += '/';
  r += name;
  return r;
}

bool Exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// Follows links: true when `p` is (or points to) a folder.
bool IsDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SameEntry(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return lstat(a.c_str(), &sa) == 0 && lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// True when `inner` is `outer` or lies below it (both resolved through links).
bool IsInside(const std::string& inner, const std::string& outer) {
  std::error_code ec1, ec2;
  fs::path i = fs::weakly_canonical(fs::absolute(inner), ec1);
  fs::path o = fs::weakly_canonical(fs::absolute(outer), ec2);
  if (ec1 || ec2) return false;
  auto ii = i.begin();
  for (auto oi = o.begin(); oi != o.end(); ++oi, ++ii) {
    if (oi->empty()) continue;  // a trailing separator
    if (ii == i.end() || *ii != *oi) return false;
  }
  return true;
}

int MakeFolders(const std::string& p) {
  if (p.empty()) return 0;
  std::error_code ec;
  fs::create_directories(p, ec);
  if (ec) return ec.value();
  return IsDir(p) ? 0 : ENOTDIR;
}

// A free name for `name` inside `folder`, following the collision naming.
int FreeCollisionPath(const std::string& folder, const std::string& name, bool isDir,
                      std::string& out) {
  for (int n = 1; n <= kMaxCollisionTries; ++n) {
    std::string candidate = CollisionName(name, isDir, n);
    if (candidate.size() > NAME_MAX) return ENAMETOOLONG;
    out = Join(folder, candidate);
    if (!Exists(out)) return 0;
  }
  return EEXIST;
}

int WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

// Copies a regular file (following links) through a temporary file beside `dest`, then renames
// it into place, replacing `dest` (a symbolic link there is replaced, not followed) when it
// exists. A `dest` that is a device, pipe or socket is refused.
int CopyRegular(const std::string& src, const std::string& dest) {
  int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st;
  if (fstat(in, &st) != 0) {
    int err = errno;
    close(in);
    return err;
  }
  fileio::AtomicWriteOptions options;
  options.links = fileio::Links::ReplaceLink;
  fileio::AtomicStart out = fileio::AtomicFile::Begin(dest, options);
  if (!out.ok()) {
    close(in);
    return out.code;
  }
  const int outFd = out.file->fd();
  int err = 0;
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t r = read(in, buf.data(), buf.size());
    if (r < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (r == 0) break;
    if ((err = WriteAll(outFd, buf.data(), static_cast<size_t>(r))) != 0) break;
  }
  if (!err && fchmod(outFd, st.st_mode & 07777) != 0) err = errno;
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (!err && futimens(outFd, times) != 0) err = errno;
  close(in);
  if (err) return err;  // `out` removes the temporary file
  return out.file->Commit().code;
}

int CopyEntry(const std::string& src, const std::string& dest, bool overwrite, bool topLevel);

// Copies the contents of folder `src` into folder `dest` (which exists).
int CopyFolderContents(const std::string& src, const std::string& dest, bool overwrite) {
  std::error_code ec;
  int first = 0;
  fs::directory_iterator it(src, ec), end;
  if (ec) return ec.value();
  for (; it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    int err = CopyEntry(Join(src, name), Join(dest, name), overwrite, false);
    if (err && !first) first = err;
  }
  if (ec && !first) first = ec.value();
  return first;
}

// Copies one entry to `dest`. Inside folders links are copied as links; the top-level source is
// followed. An existing `dest` is merged into (folders) or replaced (files) when `overwrite`.
int CopyEntry(const std::string& src, const std::string& dest, bool overwrite, bool topLevel) {
  struct stat st;
  if ((topLevel ? stat(src.c_str(), &st) : lstat(src.c_str(), &st)) != 0) return errno;
  struct stat dt;
  bool destExists = lstat(dest.c_str(), &dt) == 0;
  if (destExists && !overwrite) return EEXIST;
  // A link to the file it would replace (or another name of it) would destroy the content.
  if (destExists && fileio::SameFile(src, dest)) return EINVAL;
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    fs::path link = fs::read_symlink(src, ec);
    if (ec) return ec.value();
    if (destExists && !S_ISDIR(dt.st_mode)) unlink(dest.c_str());
    if (symlink(link.c_str(), dest.c_str()) != 0) return errno;
    return 0;
  }
  if (S_ISDIR(st.st_mode)) {
    if (destExists && !S_ISDIR(dt.st_mode)) return ENOTDIR;
    if (!destExists && mkdir(dest.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0) return errno;
    int err = CopyFolderContents(src, dest, overwrite);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, dest.c_str(), times, 0);
    return err;
  }
  if (!S_ISREG(st.st_mode)) return ENOTSUP;  // devices, pipes and sockets are not copied
  if (destExists && S_ISDIR(dt.st_mode)) return EISDIR;
  return CopyRegular(src, dest);
}

int RemoveEntry(const std::string& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
  return ec ? ec.value() : 0;
}

int MoveEntry(const std::string& src, const std::string& dest, bool overwrite);

// Moves every entry of folder `src` into the existing folder `dest`, then removes `src`.
int MergeFolder(const std::string& src, const std::string& dest, bool overwrite) {
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(src, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  if (ec) return ec.value();
  int first = 0;
  for (const std::string& n : names) {
    int err = MoveEntry(Join(src, n), Join(dest, n), overwrite);
    if (err && !first) first = err;
  }
  if (!first && rmdir(src.c_str()) != 0) first = errno;
  return first;
}

// Moves one entry to `dest`: a rename when both lie on one file system, otherwise a copy
// followed by the removal of the source (only after the copy succeeded).
int MoveEntry(const std::string& src, const std::string& dest, bool overwrite) {
  struct stat st, dt;
  if (lstat(src.c_str(), &st) != 0) return errno;
  bool destExists = lstat(dest.c_str(), &dt) == 0;
  if (destExists) {
    if (!overwrite) return EEXIST;
    // Moving a link onto the file it names (or a name onto another name of the same file) would
    // leave a link to itself or nothing: refuse, as mv does.
    if (fileio::SameFile(src, dest) && !SameEntry(src, dest)) return EINVAL;
    bool srcDir = S_ISDIR(st.st_mode), destDir = S_ISDIR(dt.st_mode);
    if (srcDir && destDir) return MergeFolder(src, dest, overwrite);
    if (srcDir != destDir) return destDir ? EISDIR : ENOTDIR;
  }
  if (rename(src.c_str(), dest.c_str()) == 0) return 0;
  if (errno != EXDEV) return errno;
  int err = CopyEntry(src, dest, overwrite, false);
  if (err) return err;
  return RemoveEntry(src);
}

// The sources a source text names: every match of a mask with wildcards, or the one entry.
int ResolveSources(std::string_view sourceText, std::vector<std::string>& sources, bool& wild) {
  std::string source = StripTrailingSlashes(sourceText);
  if (source.empty()) return ENOENT;
  FileSpec spec = SplitSpec(source);
  wild = HasWildcards(spec.mask);
  if (wild) {
    for (DirEntry& e : ListMatches(spec.folder, spec.mask)) sources.push_back(spec.folder + e.name);
    return sources.empty() ? ENOENT : 0;
  }
  if (source.size() >= PATH_MAX) return ENAMETOOLONG;
  struct stat st;
  if (lstat(source.c_str(), &st) != 0) return errno;
  sources.push_back(source);
  return 0;
}

// Copy or move of one source to its destination, with the collision rules.
int TransferOne(ShellOp op, const std::string& src, std::string dest, bool overwrite) {
  if (dest.size() >= PATH_MAX) return ENAMETOOLONG;
  bool srcDir = IsDir(src);
  if (srcDir && IsInside(dest, src) && !(op != ShellOp::Copy && SameEntry(src, dest)))
    return EINVAL;  // a folder cannot go into itself
  const bool destExists = Exists(dest);
  const bool sameEntry = destExists && SameEntry(src, dest);
  if (sameEntry && op != ShellOp::Copy) return 0;
  // Different names of one file (a link and its target, two hard links): a copy gets a new
  // name as a copy onto itself does; a move or rename that would overwrite is refused.
  const bool sameFile = destExists && !sameEntry && fileio::SameFile(src, dest);
  if (sameFile && overwrite && op != ShellOp::Copy) return EINVAL;
  if (destExists && (!overwrite || sameEntry || sameFile)) {
    int err = FreeCollisionPath(Parent(dest), BaseName(dest), srcDir, dest);
    if (err) return err;
  }
  if (op == ShellOp::Copy) return CopyEntry(src, dest, overwrite, true);
  return MoveEntry(src, dest, overwrite);
}

// The absolute path of the entry `p` names, its folder part resolved through links but not its
// last part (a link is the entry itself). Empty when the folder cannot be resolved.
std::string EntryPath(const std::string& p) {
  std::string folder = Parent(p);
  std::string base = BaseName(p);
  if (folder.empty()) folder = ".";
  if (base.empty() || base == "." || base == "..") {  // names a folder through its parent
    folder = p;
    base.clear();
  }
  char* real = realpath(folder.c_str(), nullptr);
  if (!real) return "";
  std::string r = real;
  free(real);
  if (base.empty()) return r;
  return Join(r, base);
}

}  // namespace

bool ProtectedFromDeletion(const std::string& source) {
  std::string base = BaseName(source);
  if (base == "." || base == "..") return true;
  std::string entry = EntryPath(source);
  if (entry.empty()) return false;  // nothing there to delete
  if (entry == "/") return true;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return false;
  std::string work = cwd;
  // The working folder itself or any folder above it.
  return work == entry || (work.size() > entry.size() && work.compare(0, entry.size(), entry) == 0 &&
                           work[entry.size()] == '/');
}

std::string CollisionName(std::string_view name, bool isDir, int n) {
  std::string_view stem = name, ext;
  if (!isDir) {
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) {
      stem = name.substr(0, dot);
      ext = name.substr(dot);
      if (stem.size() > 4 && stem.substr(stem.size() - 4) == ".tar") {
        stem.remove_suffix(4);
        ext = name.substr(stem.size());
      }
    }
  }
  std::string r(stem);
  r += n <= 1 ? " (copy)" : " (copy " + std::to_string(n) + ")";
  r += ext;
  return r;
}

ShellOpResult ShellFileOperation(ShellOp op, std::string_view sourceText,
                                 std::string_view targetText, bool overwrite) {
  ShellOpResult result;
  std::vector<std::string> sources;
  bool wild = false;
  if ((result.code = ResolveSources(sourceText, sources, wild)) != 0) return result;
  auto note = [&](int err) {
    if (err && !result.code) result.code = err;
  };

  if (op == ShellOp::Delete) {
    // Nothing is deleted when any source is protected, so a mask cannot take the working
    // folder's tree with it.
    for (const std::string& s : sources) {
      if (!ProtectedFromDeletion(s)) continue;
      result.code = EPERM;
      result.refusedPath = s;
      return result;
    }
    for (const std::string& s : sources) note(RemoveEntry(s));
    return result;
  }

  std::string target(targetText);
  if (target.empty() || target.size() >= PATH_MAX) {
    result.code = target.empty() ? ENOENT : ENAMETOOLONG;
    return result;
  }
  if (op == ShellOp::Rename) {
    if (sources.size() != 1 || wild) {
      result.code = EINVAL;  // a rename names exactly one entry
      return result;
    }
    std::string dest = StripTrailingSlashes(target);
    if (dest.find('/') == std::string::npos) dest = Join(Parent(sources[0]), dest);
    note(TransferOne(op, sources[0], dest, overwrite));
    return result;
  }

  bool intoFolder = wild || target.back() == '/' || IsDir(target);
  target = StripTrailingSlashes(target);
  if (intoFolder) {
    if ((result.code = MakeFolders(target)) != 0) return result;
    for (const std::string& s : sources) note(TransferOne(op, s, Join(target, BaseName(s)), overwrite));
  } else {
    if ((result.code = MakeFolders(Parent(target))) != 0) return result;
    note(TransferOne(op, sources[0], target, overwrite));
  }
  return result;
}

}  // namespace tw::files
