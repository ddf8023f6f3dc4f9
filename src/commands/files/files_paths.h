// Taking paths apart: name, folder and extension. The only path delimiter is "/".
#pragma once

#include <string>
#include <string_view>

namespace tw::files {

// The part after the last "/" ("a/b.txt" -> "b.txt").
std::string ExtractFileName(std::string_view path);
// The folder without its final "/" ("a/b.txt" -> "a", "b.txt" -> ""); the root stays "/"
// ("/b.txt" -> "/").
std::string ExtractFileDir(std::string_view path);
// The extension with its dot, taken from the last "." after the last "/" ("a/b.tar.gz" ->
// ".gz"); empty when the name has no dot.
std::string ExtractFileExt(std::string_view path);

}  // namespace tw::files
