// Checks shared by the fuzz targets for line-based file formats (INI files, registry hives).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/ini_registry/ini_file.h"

#define FUZZ_CHECK(cond)       \
  do {                         \
    if (!(cond)) std::abort(); \
  } while (0)

namespace tw::fuzz {

// The lines of `kept` appear in `after` in order, except at most one (a replaced entry): the
// longest common subsequence of the two line lists misses at most one line of `kept`.
inline bool KeepsAllButOneLine(const std::vector<RawLine>& kept, std::string_view after) {
  std::vector<RawLine> b = SplitRawLines(after);
  std::vector<size_t> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
  for (size_t i = 1; i <= kept.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j)
      cur[j] = kept[i - 1].content == b[j - 1].content ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
    std::swap(prev, cur);
  }
  return prev[b.size()] + 1 >= kept.size();
}

}  // namespace tw::fuzz
