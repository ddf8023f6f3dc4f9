// Reading a script file into lines, within the size limits of script_limits.h.
#pragma once

#include <string>
#include <vector>

namespace tw {

enum class ScriptFileError { None, CannotRead, TooLarge, LineTooLong };

struct ScriptFileLoad {
  ScriptFileError error = ScriptFileError::None;
  long line = 0;  // the 1-based line past the length limit (LineTooLong)
  bool ok() const { return error == ScriptFileError::None; }
  // The text to report for `path`: "Error Attempting to open : path", with the limit that was
  // reached when the file is too large or holds too long a line.
  std::string Message(const std::string& path) const;
};

// Reads a script file: a regular file only (no folder, device, FIFO or socket), at most
// kMaxScriptFileBytes, no line longer than kMaxScriptLineBytes. Decodes its text (byte-order
// mark, UTF-8 with Windows-1252 for invalid bytes) and splits it at CR LF, CR or LF. `lines`
// is changed only on success.
[[nodiscard]] ScriptFileLoad LoadScriptFile(const std::string& path, std::vector<std::string>& lines);

// The 1-based number of the first line of `text` longer than `limit` bytes; 0 when none is.
long FirstLongLine(const std::string& text, size_t limit);

}  // namespace tw
