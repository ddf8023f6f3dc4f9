// Reading the lines of an FTP server's LIST answer: the Unix "ls -l" form most servers send and
// the MS-DOS form of others.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tw::net {

struct FtpListEntry {
  std::string name;  // as the server wrote it; a link's name without its " -> target"
  bool isFolder = false;
};

// The entry one listing line describes; false for lines that describe none ("total 12", blank
// lines, lines of no known form). The name is never empty, ".", or "..".
bool ParseFtpListLine(std::string_view line, FtpListEntry& out);

// The listing split into lines (CR LF or LF), empty lines dropped.
std::vector<std::string> FtpListingLines(std::string_view listing);

// The entries of a whole listing, in the server's order.
std::vector<FtpListEntry> ParseFtpListing(std::string_view listing);

// A name from a listing made safe to use as a local file name: the part after its last "/" or
// "\", so a listing cannot place a download outside the chosen folder. Empty when nothing
// usable is left ("", ".", "..").
std::string LocalNameOf(std::string_view remoteName);

}  // namespace tw::net
