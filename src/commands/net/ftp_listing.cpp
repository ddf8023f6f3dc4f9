// FTP listing lines: the Unix form (mode, links, owner, group, size, date, name) with or without
// the group column, and the MS-DOS form (date, time, "<DIR>" or size, name).
#include "commands/net/ftp_listing.h"

#include <cctype>

namespace tw::net {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Splits off the next blank-separated word; `rest` keeps what follows, its leading blanks cut.
std::string_view NextWord(std::string_view& rest) {
  size_t start = 0;
  while (start < rest.size() && (rest[start] == ' ' || rest[start] == '\t')) ++start;
  size_t end = start;
  while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
  const std::string_view word = rest.substr(start, end - start);
  rest.remove_prefix(end);
  return word;
}

void SkipBlanks(std::string_view& rest) {
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
}

bool AllDigits(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word)
    if (!IsDigit(c)) return false;
  return true;
}

bool IsMonth(std::string_view word) {
  static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                 "jul", "aug", "sep", "oct", "nov", "dec"};
  if (word.size() != 3) return false;
  for (std::string_view m : kMonths) {
    bool same = true;
    for (size_t i = 0; i < 3; ++i)
      if (std::tolower(static_cast<unsigned char>(word[i])) != m[i]) same = false;
    if (same) return true;
  }
  return false;
}

bool UsableName(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

// "drwxr-xr-x 2 owner group 4096 Dec 16 02:15 name": the name follows the month, the day and
// the time or year. Finding the month rather than counting columns copes with listings that
// leave out the group or the link count.
bool ParseUnix(std::string_view line, FtpListEntry& out) {
  const char kind = line.front();
  if (std::string_view("-dlbcps").find(kind) == std::string_view::npos) return false;
  std::string_view rest = line;
  const std::string_view mode = NextWord(rest);
  if (mode.size() < 10) return false;
  // At most five columns (links, owner, group, size) come before the month.
  std::string_view previous;
  for (int column = 0; column < 6 && !rest.empty(); ++column) {
    const std::string_view word = NextWord(rest);
    std::string_view after = rest;
    const std::string_view day = NextWord(after);
    const std::string_view timeOrYear = NextWord(after);
    // An owner or group may be named like a month; only a month between a size and a day counts.
    if (IsMonth(word) && AllDigits(previous) && AllDigits(day) && !timeOrYear.empty()) {
      rest = after;
      // One blank separates the date from the name; further blanks belong to the name.
      if (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
      std::string_view name = rest;
      if (kind == 'l') {
        const size_t arrow = name.find(" -> ");
        if (arrow != std::string_view::npos) name = name.substr(0, arrow);
      }
      if (!UsableName(name)) return false;
      out.name = std::string(name);
      out.isFolder = kind == 'd';
      return true;
    }
    previous = word;
  }
  return false;
}

// "12-16-26  02:15PM       <DIR>          name" or "... 1234 name".
bool ParseDos(std::string_view line, FtpListEntry& out) {
  std::string_view rest = line;
  const std::string_view date = NextWord(rest);
  if (date.size() < 8 || !IsDigit(date[0]) || (date[2] != '-' && date[2] != '/')) return false;
  const std::string_view time = NextWord(rest);
  if (time.size() < 4 || !IsDigit(time[0]) || time.find(':') == std::string_view::npos) return false;
  const std::string_view sizeOrDir = NextWord(rest);
  const bool folder = sizeOrDir == "<DIR>";
  if (!folder && !AllDigits(sizeOrDir)) return false;
  SkipBlanks(rest);
  if (!UsableName(rest)) return false;
  out.name = std::string(rest);
  out.isFolder = folder;
  return true;
}

}  // namespace

bool ParseFtpListLine(std::string_view line, FtpListEntry& out) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.empty()) return false;
  if (IsDigit(line.front())) return ParseDos(line, out);
  return ParseUnix(line, out);
}

std::vector<std::string> FtpListingLines(std::string_view listing) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string_view::npos) end = listing.size();
    std::string_view line = listing.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<FtpListEntry> ParseFtpListing(std::string_view listing) {
  std::vector<FtpListEntry> entries;
  for (const std::string& line : FtpListingLines(listing)) {
    FtpListEntry entry;
    if (ParseFtpListLine(line, entry)) entries.push_back(std::move(entry));
  }
  return entries;
}

std::string LocalNameOf(std::string_view remoteName) {
  const size_t cut = remoteName.find_last_of("/\\");
  if (cut != std::string_view::npos) remoteName.remove_prefix(cut + 1);
  if (!UsableName(remoteName)) return {};
  return std::string(remoteName);
}

}  // namespace tw::net
