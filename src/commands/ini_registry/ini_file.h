// The engine's INI reader and writer, and the file helpers it shares with the registry store.
//
// Lookup rules (the private-profile rules):
// - A line whose first non-blank character is "[" and that holds a "]" is a section header; the
//   name is the text between the "[" and the first "]", blanks trimmed. A "[" line without "]"
//   is a broken header: it ends the section before it and the lines under it belong to no
//   section a lookup can reach.
// - A line whose first non-blank character is ";" is a comment. Any other line holding "=" is an
//   entry: the key is the text before the first "=", the value the text after it, both trimmed
//   of spaces and tabs; a value wrapped in a pair of matching quotes (' or ") loses them.
// - Section and key names match without regard to case (ASCII and the common European letters);
//   the first matching section is the section, and within it the first matching key wins.
// - Lines may end with CR LF, LF or CR; the last line may lack an end. A UTF-8 byte-order mark is
//   skipped; files with a UTF-16 byte-order mark are read and written as UTF-16.
//
// Writing changes only what it must: the value part of an existing entry, or one new line (and
// a new section header) in the file's own line-end style. Every other byte stays as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/whole_file.h"

namespace tw {

// ---- shared with the registry store ----

// Spaces and tabs: what INI and registry lines trim.
inline bool IsLineBlank(char c) { return c == ' ' || c == '\t'; }
std::string_view TrimLineBlanks(std::string_view s);

// Case folding of section, key and value names: ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic capitals become small letters; everything else is kept. Bytes that are not UTF-8
// are read as Windows-1252 first, so a name matches however its file was encoded.
std::string FoldNameCase(std::string_view utf8);
bool NamesEqual(std::string_view a, std::string_view b);

// The text encoding of an edited file, kept so that a rewrite uses the same one.
enum class TextEncoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };

struct EditableText {
  TextEncoding encoding = TextEncoding::Utf8;
  // UTF-8 files: the bytes after the byte-order mark, unchanged (not validated).
  // UTF-16 files: the text converted to UTF-8.
  std::string text;
  // False when re-encoding `text` would not give the original bytes back (a UTF-16 file with
  // an odd length or unpaired surrogates); such a file must not be rewritten.
  bool roundTrips = true;
};
EditableText DecodeEditableText(std::string_view bytes);
std::string EncodeEditableText(TextEncoding encoding, std::string_view text);

// UTF-8 (invalid bytes read as Windows-1252) to UTF-16LE code units, and back (unpaired
// surrogates become U+FFFD, an odd last byte is dropped).
std::string Utf8ToUtf16Le(std::string_view text);
std::string Utf16LeToUtf8(std::string_view bytes);

// One physical line of a text: its content and its own line end ("\r\n", "\n", "\r" or "").
struct RawLine {
  std::string_view content;
  std::string_view eol;
};
std::vector<RawLine> SplitRawLines(std::string_view text);
// The first line end of a text, or "\n" when it has none.
std::string DominantLineEnd(std::string_view text);

// Largest INI or hive file read; larger ones are refused with EFBIG.
inline constexpr uint64_t kSettingsFileLimit = 64ull << 20;

// Reads a whole file (a regular one unless `kinds` allows more; INI reads accept devices and
// pipes, writes never). 0 on success, otherwise the errno value (ENOENT for a missing
// file, EISDIR for a folder, EINVAL for a device, pipe or socket, EFBIG past the limit).
[[nodiscard]] int ReadFileBytes(const std::string& path, std::string& bytes,
                                fileio::FileKinds kinds = fileio::FileKinds::RegularOnly);

enum class WriteMode {
  AtomicOnly,        // a new file in the same folder, flushed, renamed over the old name
  AtomicOrInPlace,   // the same; when the folder is not writable, rewrite the file in place
};
// Replaces a file's content so that a crash leaves either the old or the new content (see
// fileio/atomic_file.h). A symbolic link is followed and its target replaced; the old file's mode
// (and owner, when allowed) carry over; a new file gets mode 0600. A target that is not a
// regular file is refused with EINVAL (EISDIR for a folder). 0 on success, otherwise the errno
// value.
[[nodiscard]] int WriteFileAtomically(const std::string& path, std::string_view bytes,
                                      WriteMode mode = WriteMode::AtomicOnly);

// ---- the INI document ----

class IniDocument {
 public:
  // Reads INI text as far as it is sound; never fails. Lines that are no header, entry or
  // comment are kept as they are and take no part in lookups.
  static IniDocument Parse(std::string_view bytes);

  // The file's bytes: exactly the parsed bytes when nothing was set.
  std::string Serialize() const;
  // See EditableText::roundTrips.
  bool RoundTrips() const { return m_roundTrips; }

  // The value of `key` in `section` (UTF-8; invalid bytes read as Windows-1252), or nothing
  // when the section or the key is absent. Names are trimmed before matching.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  // Writes `value` under `section` and `key`, creating both as needed. A value, section or key
  // cannot span lines: each CR or LF in them is written as a space.
  void Set(std::string_view section, std::string_view key, std::string_view value);

 private:
  enum class LineKind { Other, Section, BrokenSection, Entry };
  struct Line {
    std::string content;
    std::string eol;
    LineKind kind = LineKind::Other;
    std::string foldedName;  // Section: the section name; Entry: the key
    size_t valueStart = 0;   // Entry: offset of the value in `content`, after "=" and blanks
  };
  static Line ClassifyLine(std::string content, std::string eol);
  // Index of the first header of `section`, or npos.
  size_t FindSection(std::string_view foldedSection) const;
  // One past the last line of the section whose header is at `header`.
  size_t SectionEnd(size_t header) const;
  // Makes sure line `i` ends with a line end before something is put after it.
  void EndLine(size_t i);

  TextEncoding m_encoding = TextEncoding::Utf8;
  bool m_roundTrips = true;
  std::string m_eol = "\n";
  std::vector<Line> m_lines;
};

// ---- file-level operations used by the INI commands ----

// The value, or an empty text when the section or key is absent. 0 or the errno of the read.
[[nodiscard]] int ReadIniValue(const std::string& path, std::string_view section,
                               std::string_view key, std::string& value);
// Sets the value in an existing file (the file is never created). The read, edit and write run
// under an exclusive lock on the file's folder (the registry's lock), so concurrent writers in
// other processes never lose each other's keys. 0 on success, otherwise the errno value; EILSEQ
// when the file cannot be rewritten without losing bytes.
[[nodiscard]] int WriteIniValue(const std::string& path, std::string_view section,
                                std::string_view key, std::string_view value);

}  // namespace tw
