// Splitting the user name and password off a URL.
#include "commands/net/url_credentials.h"

namespace tw::net {

UrlCredentials SplitUrlCredentials(std::string_view url) {
  UrlCredentials r;
  r.url = std::string(url);
  const size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return r;
  const size_t start = scheme + 3;
  size_t authorityEnd = url.find_first_of("/?#", start);
  if (authorityEnd == std::string_view::npos) authorityEnd = url.size();
  // The last "@" of the host part ends the credentials: a password may itself hold an "@".
  const size_t at = url.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
  if (at == std::string_view::npos || at < start || at >= authorityEnd) return r;
  const size_t colon = url.find(':', start);
  if (colon == std::string_view::npos || colon > at) return r;
  r.found = true;
  r.user = std::string(url.substr(start, colon - start));
  r.password = std::string(url.substr(colon + 1, at - colon - 1));
  r.url = std::string(url.substr(0, start)) + std::string(url.substr(at + 1));
  return r;
}

}  // namespace tw::net
