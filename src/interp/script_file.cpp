// Reading script files within their limits.
#include "interp/script_file.h"

#include "fileio/whole_file.h"
#include "interp/script_limits.h"
#include "interp/text.h"

namespace tw {

namespace {

// Reads through the engine's bounded reader: regular files only, never past the limit.
ScriptFileError ReadBounded(const std::string& path, size_t limit, std::string& bytes) {
  fileio::ReadResult r = fileio::ReadWholeFile(path, limit);
  // TooLarge keeps its own code so that Message can name the limit; other failures all become
  // CannotRead.
  if (r.failure == fileio::IoFailure::TooLarge) return ScriptFileError::TooLarge;
  if (!r.ok()) return ScriptFileError::CannotRead;
  bytes = std::move(r.bytes);
  return ScriptFileError::None;
}

// The shift drops any fraction: 1048576 bytes give "1 MiB", one byte less gives "0 MiB".
std::string Size(size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

std::string ScriptFileLoad::Message(const std::string& path) const {
  std::string text = "Error Attempting to open : " + path;
  if (error == ScriptFileError::TooLarge) text += " (a script file holds at most " + Size(kMaxScriptFileBytes) + ")";
  if (error == ScriptFileError::LineTooLong)
    text += " (line " + std::to_string(line) + " is longer than " + Size(kMaxScriptLineBytes) + ")";
  return text;
}

// Follows the same line-end rule as SplitLines, so the number reported matches the line that
// splitting would produce.
long FirstLongLine(const std::string& text, size_t limit) {
  long number = 1;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\r' && c != '\n') continue;
    // The line end is not counted, and a line of exactly `limit` bytes passes.
    if (i - start > limit) return number;
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
    ++number;
  }
  // The last line may lack a line end, so it is measured here.
  return text.size() - start > limit ? number : 0;
}

ScriptFileLoad LoadScriptFile(const std::string& path, std::vector<std::string>& lines) {
  ScriptFileLoad r;
  std::string bytes;
  r.error = ReadBounded(path, kMaxScriptFileBytes, bytes);
  if (!r.ok()) return r;
  std::string text = DecodeTextFile(bytes);
  // Frees the raw bytes before the text is split, which lowers peak memory.
  std::string().swap(bytes);
  // Measured after decoding, so the limit counts UTF-8 bytes: a Windows-1252 euro sign, one byte
  // on disk, counts as three.
  r.line = FirstLongLine(text, kMaxScriptLineBytes);
  if (r.line != 0) {
    r.error = ScriptFileError::LineTooLong;
    return r;
  }
  lines = SplitLines(text);
  return r;
}

}  // namespace tw
