// File specifications: splitting a specification into folder and mask, matching names against a
// mask, and listing the entries of a folder that match.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace tw::files {

// A specification split at its last "/": `folder` keeps that "/" ("" when there is none),
// `mask` is the rest ("dir/*.txt" -> "dir/", "*.txt"; "*.txt" -> "", "*.txt").
struct FileSpec {
  std::string folder;
  std::string mask;
};
FileSpec SplitSpec(std::string_view spec);

// The folder to open for a folder part: "." for an empty one.
std::string FolderToOpen(std::string_view folder);

// True when the text holds "*" or "?".
bool HasWildcards(std::string_view text);

// Mask matching as file specifications have always done it: "*" matches any run of characters,
// "?" any one character, everything else itself (case-sensitive, as names are on this system).
// "*" and "*.*" match every name; a mask ending in ".*" also matches the names its part before
// ".*" matches (so "report*.*" matches "report2" as well as "report2.txt").
bool MatchMask(std::string_view mask, std::string_view name);

// One entry of a folder. Symbolic links are reported as what they point to; a broken link is a
// file. `isLink` tells them apart from real entries.
struct DirEntry {
  std::string name;
  bool isDir = false;
  bool isLink = false;
  uint64_t size = 0;
  int64_t mtimeSec = 0;  // last write, seconds since the epoch
};

// The entries of `folder` (a folder part as SplitSpec gives it, "" for the current folder) whose
// names match `mask`, without "." and "..", sorted by name (byte order) so that every listing
// is the same on every file system. An unreadable or missing folder gives no entries.
std::vector<DirEntry> ListMatches(std::string_view folder, std::string_view mask);

// The number of entries of `folder` matching `mask` that are not folders; with `subfolders`,
// also those of every folder below it at any depth (links to folders are not followed).
uint64_t CountMatches(std::string_view folder, std::string_view mask, bool subfolders);

// The entry a specification names: the first match of its mask in its folder. False when there
// is none.
bool FindFirst(std::string_view spec, DirEntry& out);

// The last-write time in the two-second format of the old file systems: local time, seconds
// rounded down to an even number.
std::tm TwoSecondLocalTime(int64_t mtimeSec);

}  // namespace tw::files
