// Splitting a command-line text into program arguments.
#include "commands/processes/command_line_split.h"

namespace tw {

namespace {

bool IsArgBlank(char c) { return c == ' ' || c == '\t'; }

size_t SkipArgBlanks(std::string_view s, size_t i) {
  while (i < s.size() && IsArgBlank(s[i])) ++i;
  return i;
}

}  // namespace

std::vector<std::string> SplitArguments(std::string_view s) {
  std::vector<std::string> out;
  const size_t n = s.size();
  size_t i = SkipArgBlanks(s, 0);
  while (i < n) {
    std::string arg;
    int quotes = 0;          // 1 inside a quoted part; 2 and 3 only while reading a run of quotes
    size_t backslashes = 0;  // backslashes just copied, in case a quote follows them
    while (i < n) {
      const char c = s[i];
      if (IsArgBlank(c) && quotes == 0) break;
      if (c == '\\') {
        arg += c;
        ++backslashes;
        ++i;
        continue;
      }
      if (c == '"') {
        if (backslashes % 2 == 0) {
          arg.resize(arg.size() - backslashes / 2);
          ++quotes;
        } else {
          arg.resize(arg.size() - backslashes / 2 - 1);
          arg += '"';
        }
        backslashes = 0;
        ++i;
        while (i < n && s[i] == '"') {
          if (++quotes == 3) {
            arg += '"';
            quotes = 0;
          }
          ++i;
        }
        if (quotes == 2) quotes = 0;
        continue;
      }
      arg += c;
      backslashes = 0;
      ++i;
    }
    out.push_back(std::move(arg));
    i = SkipArgBlanks(s, i);
  }
  return out;
}

std::vector<std::string> SplitCommandLine(std::string_view s) {
  std::vector<std::string> out;
  size_t i = SkipArgBlanks(s, 0);
  if (i >= s.size()) return out;
  std::string program;
  if (s[i] == '"') {
    size_t close = s.find('"', i + 1);
    if (close == std::string_view::npos) close = s.size();
    program.assign(s.substr(i + 1, close - i - 1));
    i = close < s.size() ? close + 1 : close;
  } else {
    size_t start = i;
    while (i < s.size() && !IsArgBlank(s[i])) ++i;
    program.assign(s.substr(start, i - start));
  }
  out.push_back(std::move(program));
  for (std::string& a : SplitArguments(s.substr(i))) out.push_back(std::move(a));
  return out;
}

}  // namespace tw
