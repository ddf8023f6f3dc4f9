// File specifications: folder and mask, mask matching, matching folder entries.
#include "commands/files/files_match.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace tw::files {

FileSpec SplitSpec(std::string_view spec) {
  size_t slash = spec.rfind('/');
  if (slash == std::string_view::npos) return {"", std::string(spec)};
  return {std::string(spec.substr(0, slash + 1)), std::string(spec.substr(slash + 1))};
}

std::string FolderToOpen(std::string_view folder) {
  return folder.empty() ? std::string(".") : std::string(folder);
}

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

// Plain glob matching of "*" and "?" with one backtracking point (linear in practice).
static bool Glob(std::string_view mask, std::string_view name) {
  size_t m = 0, n = 0;
  size_t starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string_view::npos) {
      // After a mismatch the last star takes one more character: with "*ab" on "aab", "b" fails
      // against the second "a", so the star takes the first "a" and "ab" then fits.
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // The name is used up, so only trailing stars may remain in the mask.
  return m == mask.size();
}

bool MatchMask(std::string_view mask, std::string_view name) {
  if (mask == "*" || mask == "*.*") return true;
  if (Glob(mask, name)) return true;
  // "a.*" is retried as "a", which accepts the name "a" but not "ab".
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*")
    return Glob(mask.substr(0, mask.size() - 2), name);
  return false;
}

static DirEntry MakeEntry(const std::string& path, std::string name) {
  DirEntry e;
  e.name = std::move(name);
  struct stat st;
  // An entry that vanished after its name was read is still returned, with default fields.
  if (lstat(path.c_str(), &st) != 0) return e;
  if (S_ISLNK(st.st_mode)) {
    e.isLink = true;
    struct stat target;
    // When the target cannot be reached, the link's own size and time stay.
    if (stat(path.c_str(), &target) == 0) st = target;
  }
  e.isDir = S_ISDIR(st.st_mode);
  e.size = e.isDir ? 0 : static_cast<uint64_t>(st.st_size);
  e.mtimeSec = static_cast<int64_t>(st.st_mtim.tv_sec);
  return e;
}

std::vector<DirEntry> ListMatches(std::string_view folder, std::string_view mask) {
  std::vector<DirEntry> out;
  std::string dirPath = FolderToOpen(folder);
  DIR* d = opendir(dirPath.c_str());
  if (!d) return out;
  std::vector<std::string> names;
  while (struct dirent* de = readdir(d)) {
    std::string_view name = de->d_name;
    if (name == "." || name == "..") continue;
    if (MatchMask(mask, name)) names.emplace_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  std::string prefix = dirPath;
  if (prefix.back() != '/') prefix += '/';
  out.reserve(names.size());
  for (std::string& n : names) {
    std::string path = prefix + n;
    // The path is built first because this call moves the name away.
    out.push_back(MakeEntry(path, std::move(n)));
  }
  return out;
}

uint64_t CountMatches(std::string_view folder, std::string_view mask, bool subfolders) {
  uint64_t count = 0;
  std::vector<std::string> pending{FolderToOpen(folder)};
  while (!pending.empty()) {
    std::string dirPath = std::move(pending.back());
    pending.pop_back();
    DIR* d = opendir(dirPath.c_str());
    // An unreadable folder adds nothing, but the walk goes on.
    if (!d) continue;
    if (dirPath.back() != '/') dirPath += '/';
    while (struct dirent* de = readdir(d)) {
      std::string_view name = de->d_name;
      if (name == "." || name == "..") continue;
      std::string path = dirPath + de->d_name;
      unsigned char type = de->d_type;
      // Some file systems report no type, so lstat decides; anything neither folder nor link is
      // treated as a file.
      if (type == DT_UNKNOWN || type == DT_LNK) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
      }
      bool isDir = type == DT_DIR;
      if (type == DT_LNK) {
        struct stat target;
        isDir = stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
      }
      if (!isDir && MatchMask(mask, name)) ++count;
      // Testing the type rather than isDir keeps linked folders out, so link loops cannot trap the
      // walk. Folders skip the mask, so "*.txt" still reaches files below "docs".
      if (subfolders && type == DT_DIR) pending.push_back(std::move(path));
    }
    closedir(d);
  }
  return count;
}

bool FindFirst(std::string_view spec, DirEntry& out) {
  FileSpec fs = SplitSpec(spec);
  if (!HasWildcards(fs.mask)) {
    if (spec.empty()) return false;
    std::string path(spec);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    out = MakeEntry(path, fs.mask);
    return true;
  }
  std::vector<DirEntry> all = ListMatches(fs.folder, fs.mask);
  if (all.empty()) return false;
  out = std::move(all.front());
  return true;
}

std::tm TwoSecondLocalTime(int64_t mtimeSec) {
  time_t t = static_cast<time_t>(mtimeSec);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Second 37 becomes 36; the minute never changes, so the other fields stay valid.
  tm.tm_sec -= tm.tm_sec % 2;
  return tm;
}

}  // namespace tw::files
