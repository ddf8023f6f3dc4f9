// Whole text files: reading one into a variable, appending a line, joining two files, and the
// comma-separated lines of the file-to-array command.
//
// Encodings on this system: files are read as UTF-8 (invalid bytes as Windows-1252) unless they
// start with a UTF-8 or UTF-16 byte-order mark. Lines are appended in UTF-8 with the system's
// line end (LF); a file that starts with the UTF-16 LE mark, or any new file while
// WLN_ENCODING is "UNICODE", gets UTF-16 LE with CR LF instead (a UTF-16 BE file stays BE).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw::files {

// Largest file read whole into a variable; bigger files are an EFBIG read error.
constexpr uint64_t kMaxWholeFileBytes = 256ull << 20;

enum class ReadStatus { Ok, NoFile, Error };

struct ReadResult {
  ReadStatus status = ReadStatus::Ok;
  std::string text;  // UTF-8
  int error = 0;     // errno when status is Error
};

// The raw bytes of a file (not a folder), at most kMaxWholeFileBytes.
ReadResult ReadFileBytes(const std::string& path);

// The content of a file as the read-file command stores it: a file with a byte-order mark as its
// lines each followed by CR LF, any other file byte for byte as UTF-8 text.
ReadResult ReadFileText(const std::string& path);

// The lines of a text file (byte-order mark honoured, any line end).
ReadResult ReadFileLines(const std::string& path, std::vector<std::string>& lines);

// Appends `text` as one line, whole or not at all: after a failed write (a full disk) the file is
// cut back to its old length, and a file the call created is removed. `unicode`: the
// WLN_ENCODING setting asks for UTF-16. Returns the text the line-writing command stores: "0" or
// the error number (errno), for UTF-8 and UTF-16 alike.
std::string WriteLine(const std::string& path, std::string_view text, bool unicode, bool noLineEnd);

// Writes the bytes of `first` followed by those of `second` (both regular files) to `target`,
// replacing it atomically (fileio/atomic_file.h, so `target` may be one of the two; a symbolic
// link at `target` is replaced, a target that is not a regular file refused). The size of the
// new file, or -1 when an input is missing or anything fails.
int64_t AppendFiles(const std::string& first, const std::string& second, const std::string& target);

// The fields of one comma-separated line: a field starting with a double quote runs to the
// closing quote, may hold commas, and a doubled quote inside stands for one; text after the
// closing quote up to the next comma belongs to the field. An empty line has no fields.
std::vector<std::string> ParseCsvLine(std::string_view line);

// UTF-8 text as UTF-16 LE or BE code units (invalid bytes read as Windows-1252).
std::string Utf8ToUtf16(std::string_view text, bool bigEndian);

}  // namespace tw::files
