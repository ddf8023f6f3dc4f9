// A small wrapper around PCRE2 (8-bit code units, UTF mode): compiling a pattern and walking its
// matches through a subject from left to right.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct RegexOptions {
  bool caseless = false;
  bool dotAll = false;         // "." also matches line breaks
  uint32_t matchLimit = 0;     // 0 keeps the library's default
  uint32_t depthLimit = 0;     // 0 keeps the library's default
};

// Why a pattern did not compile: PCRE2's message and the position it names, in characters
// (code points) from the start of the pattern.
struct RegexCompileError {
  std::string message;
  size_t offset = 0;
};

// One match: byte offsets into the subject, one pair per group, group 0 being the whole match.
// A group that took no part in the match has start == kUnset.
struct RegexMatch {
  static constexpr size_t kUnset = static_cast<size_t>(-1);
  std::vector<size_t> ovector;  // start0, end0, start1, end1, ...

  size_t start() const { return ovector[0]; }
  size_t end() const { return ovector[1]; }
  bool empty() const { return ovector[0] == ovector[1]; }
  size_t groupCount() const { return ovector.size() / 2; }
  // The text of group n; empty when it is unset or does not exist.
  std::string_view Group(std::string_view subject, size_t n) const;
};

// Outcome of a scan: ok, or the matcher's error (a limit was hit) after `found` matches.
struct [[nodiscard]] RegexScanStatus {
  bool ok = true;
  std::string message;
};

class Regex {
 public:
  // Compiles `pattern` (UTF-8, Perl syntax, Unicode character properties for \w, \d, \b and
  // the POSIX classes). Returns nullptr and fills `error` when the pattern is not valid.
  static std::unique_ptr<Regex> Compile(std::string_view pattern, const RegexOptions& options,
                                        RegexCompileError& error);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // Number of capturing groups (group 0 not counted).
  uint32_t CaptureCount() const { return m_captureCount; }
  // Number of the group named `name`, -1 when the pattern has no such group.
  int GroupNumber(std::string_view name) const;

  // Compiles the pattern to machine code when the platform allows; worth it for long subjects.
  void EnableJit();

  // Calls `onMatch` for every match from left to right without overlap; after an empty match
  // the next search starts one character further. Subject bytes that are not valid UTF-8 never
  // match. Stops early when `onMatch` returns false.
  RegexScanStatus ForEachMatch(std::string_view subject,
                               const std::function<bool(const RegexMatch&)>& onMatch) const;

 private:
  Regex() = default;
  struct Impl;
  std::unique_ptr<Impl> m_impl;
  uint32_t m_captureCount = 0;
};

}  // namespace tw
