// The user name and password a URL may carry before its host ("scheme://user:password@host").
#pragma once

#include <string>
#include <string_view>

namespace tw::net {

struct UrlCredentials {
  bool found = false;
  std::string url;  // the URL without "user:password@"
  std::string user;
  std::string password;
};

// Looks for "user:password@" right after "://": the "@" must come before the first "/", "?" or
// "#" of the rest, so that an "@" in a path or query (an e-mail address in a form field) is not
// taken for one, and the ":" is the first one before that "@". Without such a part, `found` is
// false and `url` is the text unchanged.
UrlCredentials SplitUrlCredentials(std::string_view url);

}  // namespace tw::net
