// Splitting a handler's parameter text.
#include "interp/param_split.h"

namespace tw {

// Cuts parameter text at commas in two ways: by position, where quotes mean nothing, or as a list,
// where quotes protect commas. Both splitters give one empty field for an empty text, except that
// SplitPositional gives none when maxFields is 0.
size_t CountCommas(std::string_view params) {
  size_t n = 0;
  for (char c : params)
    if (c == ',') ++n;
  return n;
}

std::vector<std::string> SplitPositional(std::string_view params, size_t maxFields) {
  std::vector<std::string> out;
  if (maxFields == 0) return out;
  size_t start = 0;
  // One place stays free for the rest: "a,b,c" with maxFields 2 gives "a" and "b,c".
  while (out.size() + 1 < maxFields) {
    size_t c = params.find(',', start);
    if (c == std::string_view::npos) break;
    out.emplace_back(params.substr(start, c - start));
    start = c + 1;
  }
  out.emplace_back(params.substr(start));
  return out;
}

std::vector<std::string> SplitDelimited(std::string_view params) {
  std::vector<std::string> out;
  size_t i = 0;
  const size_t n = params.size();
  while (true) {
    std::string field;
    if (i < n && params[i] == '"') {
      ++i;
      // A quote that is not closed takes everything to the end of the text, commas included.
      while (i < n) {
        if (params[i] == '"') {
          if (i + 1 < n && params[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += params[i++];
      }
      out.push_back(field);
      // Text after the closing quote up to the next comma is a field of its own.
      if (i < n && params[i] != ',') continue;
    } else {
      while (i < n && params[i] != ',') field += params[i++];
      out.push_back(field);
    }
    if (i >= n) break;
    ++i;  // the comma
    // Without this step "a," would go round again only by luck of the loop's form; here its last
    // empty field is added outright.
    if (i == n) {
      out.emplace_back();
      break;
    }
  }
  return out;
}

}  // namespace tw
