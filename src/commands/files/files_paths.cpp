// Taking paths apart.
#include "commands/files/files_paths.h"

namespace tw::files {

// Splits paths purely as text at their last slash; "a/b/" gives the folder "a/b" and an empty
// name.
std::string ExtractFileName(std::string_view path) {
  size_t s = path.rfind('/');
  return std::string(s == std::string_view::npos ? path : path.substr(s + 1));
}

std::string ExtractFileDir(std::string_view path) {
  size_t s = path.rfind('/');
  if (s == std::string_view::npos) return "";
  if (s == 0) return "/";
  return std::string(path.substr(0, s));
}

std::string ExtractFileExt(std::string_view path) {
  size_t s = path.rfind('/');
  std::string_view name = s == std::string_view::npos ? path : path.substr(s + 1);
  // Searching only the name keeps the dot in "a.d/b" out; ".profile" comes back whole.
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

}  // namespace tw::files
