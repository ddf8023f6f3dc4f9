// The engine's INI reader and writer, and the file helpers it shares with the registry store.
#include "commands/ini_registry/ini_file.h"

#include "fileio/atomic_file.h"
#include "fileio/whole_file.h"
#include "interp/text.h"

namespace tw {

// ---- names and text ----

std::string_view TrimLineBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsLineBlank(s[b])) ++b;
  while (e > b && IsLineBlank(s[e - 1])) --e;
  // For an all-blank input `b` has reached `e` and the view is empty. The result points into the
  // caller's text and lives no longer than it.
  return s.substr(b, e - b);
}

namespace {

uint32_t FoldCodePoint(uint32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 32;
  if (cp < 0xC0) return cp;
  if (cp <= 0xDE) return cp == 0xD7 ? cp : cp + 32;  // Latin-1 capitals, not the multiplication sign
  if (cp >= 0x100 && cp <= 0x17F) {                   // Latin Extended-A: pairs
    // These have no partner next to them in the table, and the parity rule below would pair some
    // wrongly: 0x130 would become 0x131 and 0x138 would become 0x139.
    if (cp == 0x130 || cp == 0x131 || cp == 0x138 || cp == 0x149 || cp == 0x17F) return cp;
    if (cp == 0x178) return 0xFF;
    bool oddPairs = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
    // Capital and small letter are neighbours, but which of them is even depends on the range:
    // 0x100 folds to 0x101, while 0x139 folds to 0x13A.
    bool capital = oddPairs ? (cp % 2 == 1) : (cp % 2 == 0);
    return capital ? cp + 1 : cp;
  }
  if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) return cp + 32;  // Greek
  if (cp == 0x386) return 0x3AC;
  if (cp >= 0x388 && cp <= 0x38A) return cp + 37;
  if (cp == 0x38C) return 0x3CC;
  if (cp == 0x38E || cp == 0x38F) return cp + 63;
  if (cp >= 0x410 && cp <= 0x42F) return cp + 32;  // Cyrillic
  if (cp >= 0x400 && cp <= 0x40F) return cp + 80;
  return cp;
}

}  // namespace

std::string FoldNameCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    uint32_t cp = 0;
    size_t len = DecodeUtf8(s, i, cp);
    if (len == 0) {  // not UTF-8: read as Windows-1252, as everywhere else
      // One byte is consumed and folded as a character of its own, so a lone 0xC9 gives the same
      // result as a capital E with acute written in UTF-8.
      AppendUtf8(out, FoldCodePoint(Cp1252ToCodePoint(static_cast<unsigned char>(s[i++]))));
      continue;
    }
    if (len == 1) {
      out += static_cast<char>(FoldCodePoint(cp));
    } else {
      AppendUtf8(out, FoldCodePoint(cp));
    }
    i += len;
  }
  return out;
}

bool NamesEqual(std::string_view a, std::string_view b) { return FoldNameCase(a) == FoldNameCase(b); }

// ---- encodings ----

namespace {

void AppendUtf16Unit(std::string& out, uint32_t u, bool bigEndian) {
  char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
  if (bigEndian) {
    out += hi;
    out += lo;
  } else {
    out += lo;
    out += hi;
  }
}

std::string Utf8ToUtf16(std::string_view text, bool bigEndian) {
  std::string valid = BytesToUtf8(text);
  std::string out;
  // Twice the UTF-8 size is enough for any input: one to three bytes become one two-byte unit,
  // four bytes become two units.
  out.reserve(valid.size() * 2);
  size_t i = 0;
  while (i < valid.size()) {
    uint32_t cp = 0;
    size_t len = DecodeUtf8(valid, i, cp);
    if (len == 0) {  // cannot happen after BytesToUtf8; keep the loop safe anyway
      cp = 0xFFFD;
      len = 1;
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      AppendUtf16Unit(out, 0xD800 + (cp >> 10), bigEndian);
      AppendUtf16Unit(out, 0xDC00 + (cp & 0x3FF), bigEndian);
    } else {
      AppendUtf16Unit(out, cp, bigEndian);
    }
  }
  return out;
}

}  // namespace

std::string Utf8ToUtf16Le(std::string_view text) { return Utf8ToUtf16(text, false); }

std::string Utf16LeToUtf8(std::string_view bytes) {
  bool lossless = true;
  // The caller gets no word of a lossy conversion; DecodeEditableText is the one that passes that
  // flag on.
  return Utf16ToUtf8(bytes, false, &lossless);
}

EditableText DecodeEditableText(std::string_view bytes) {
  EditableText t;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    t.encoding = TextEncoding::Utf8Bom;
    t.text = std::string(bytes.substr(3));
  } else if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    bool big = bytes[0] == '\xFE';
    t.encoding = big ? TextEncoding::Utf16Be : TextEncoding::Utf16Le;
    // The mark is cut off before converting and remembered as the encoding, from which
    // EncodeEditableText puts it back.
    t.text = Utf16ToUtf8(bytes.substr(2), big, &t.roundTrips);
    // Characters outside UTF-16's reach cannot occur, but check the whole way back to be sure.
    if (t.roundTrips && EncodeEditableText(t.encoding, t.text) != bytes) t.roundTrips = false;
  } else {
    // Bytes without a mark are kept as they are, even when they are not valid UTF-8, so encoding
    // returns exactly the same bytes. Names and values are converted later, when they are looked
    // at.
    t.text = std::string(bytes);
  }
  return t;
}

std::string EncodeEditableText(TextEncoding encoding, std::string_view text) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return std::string(text);
    case TextEncoding::Utf8Bom:
      return "\xEF\xBB\xBF" + std::string(text);
    case TextEncoding::Utf16Le:
      return "\xFF\xFE" + Utf8ToUtf16(text, false);
    case TextEncoding::Utf16Be:
      return "\xFE\xFF" + Utf8ToUtf16(text, true);
  }
  return std::string(text);
}

// Content and line end are views into `text`, which must outlive the result; joined in order they
// give back the whole text. A final line without a line end has an empty one, and a text that ends
// in a line end adds no empty line after it.
std::vector<RawLine> SplitRawLines(std::string_view text) {
  std::vector<RawLine> lines;
  size_t start = 0, i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      size_t eolLen = (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      lines.push_back({text.substr(start, i - start), text.substr(i, eolLen)});
      i += eolLen;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back({text.substr(start), std::string_view()});
  return lines;
}

std::string DominantLineEnd(std::string_view text) {
  // The first line end decides for the whole text; later ones are not counted. Text without any
  // gets LF.
  size_t i = text.find_first_of("\r\n");
  if (i == std::string_view::npos) return "\n";
  if (text[i] == '\r') return (i + 1 < text.size() && text[i + 1] == '\n') ? "\r\n" : "\r";
  return "\n";
}

// ---- files ----

int ReadFileBytes(const std::string& path, std::string& bytes, fileio::FileKinds kinds) {
  fileio::ReadResult r = fileio::ReadWholeFile(path, kSettingsFileLimit, kinds);
  bytes = std::move(r.bytes);
  return r.code;
}

int WriteFileAtomically(const std::string& path, std::string_view bytes, WriteMode mode) {
  fileio::AtomicWriteOptions options;
  if (mode == WriteMode::AtomicOrInPlace) options.fallback = fileio::Fallback::InPlaceWhenFolderReadOnly;
  return fileio::WriteFileAtomically(path, bytes, options).code;
}

// ---- the INI document ----

IniDocument::Line IniDocument::ClassifyLine(std::string content, std::string eol) {
  Line line;
  line.content = std::move(content);
  line.eol = std::move(eol);
  // The view is taken from the stored content because the parameter has already been moved from.
  std::string_view s = line.content;
  size_t b = 0;
  while (b < s.size() && IsLineBlank(s[b])) ++b;
  // Blank lines and comments keep the default kind, as do lines without an equals sign below:
  // lookups pass over them and Serialize writes them back unchanged.
  if (b == s.size() || s[b] == ';') return line;
  if (s[b] == '[') {
    size_t close = s.find(']', b + 1);
    if (close == std::string_view::npos) {
      // Such a line has no name to be found by, yet SectionEnd stops at it, so entries below it do
      // not count towards the section above.
      line.kind = LineKind::BrokenSection;
    } else {
      line.kind = LineKind::Section;
      line.foldedName = FoldNameCase(BytesToUtf8(TrimLineBlanks(s.substr(b + 1, close - b - 1))));
    }
    return line;
  }
  size_t eq = s.find('=', b);
  if (eq == std::string_view::npos) return line;
  line.kind = LineKind::Entry;
  line.foldedName = FoldNameCase(BytesToUtf8(TrimLineBlanks(s.substr(b, eq - b))));
  size_t v = eq + 1;
  while (v < s.size() && IsLineBlank(s[v])) ++v;
  // An offset stays valid when the line is moved or copied, which a view would not. In "key = 5"
  // the equals sign is at 4 and the value starts at 6; with nothing after the sign it equals the
  // content's length.
  line.valueStart = v;
  return line;
}

IniDocument IniDocument::Parse(std::string_view bytes) {
  IniDocument doc;
  EditableText t = DecodeEditableText(bytes);
  doc.m_encoding = t.encoding;
  doc.m_roundTrips = t.roundTrips;
  doc.m_eol = DominantLineEnd(t.text);
  for (const RawLine& l : SplitRawLines(t.text))
    doc.m_lines.push_back(ClassifyLine(std::string(l.content), std::string(l.eol)));
  return doc;
}

std::string IniDocument::Serialize() const {
  std::string text;
  for (const Line& l : m_lines) {
    text += l.content;
    text += l.eol;
  }
  return EncodeEditableText(m_encoding, text);
}

size_t IniDocument::FindSection(std::string_view foldedSection) const {
  // When a section name occurs twice, the first one is used for both reading and writing.
  for (size_t i = 0; i < m_lines.size(); ++i)
    if (m_lines[i].kind == LineKind::Section && m_lines[i].foldedName == foldedSection) return i;
  return std::string::npos;
}

size_t IniDocument::SectionEnd(size_t header) const {
  // The result is one past the section's last line, or the line count for the last section, so
  // callers loop from header + 1 up to it.
  size_t i = header + 1;
  while (i < m_lines.size() && m_lines[i].kind != LineKind::Section &&
         m_lines[i].kind != LineKind::BrokenSection)
    ++i;
  return i;
}

namespace {

// A name or value written into one line: line breaks become spaces.
std::string OneLine(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c == '\r' || c == '\n') c = ' ';
  return r;
}

}  // namespace

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
  size_t header = FindSection(FoldNameCase(OneLine(TrimLineBlanks(section))));
  if (header == std::string::npos) return std::nullopt;
  std::string foldedKey = FoldNameCase(OneLine(TrimLineBlanks(key)));
  size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i) {
    const Line& l = m_lines[i];
    if (l.kind != LineKind::Entry || l.foldedName != foldedKey) continue;
    std::string_view v = TrimLineBlanks(std::string_view(l.content).substr(l.valueStart));
    // One pair of matching quotes is removed. The length check keeps a value that is a single
    // quote character from being taken as its own closing quote.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    return BytesToUtf8(v);
  }
  return std::nullopt;
}

// Must run on a line before another is placed after it, or the two would merge into one when
// serialized.
void IniDocument::EndLine(size_t i) {
  if (m_lines[i].eol.empty()) m_lines[i].eol = m_eol;
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  std::string sec = OneLine(TrimLineBlanks(section));
  std::string k = OneLine(TrimLineBlanks(key));
  std::string v = OneLine(value);
  size_t header = FindSection(FoldNameCase(sec));
  if (header == std::string::npos) {
    std::string lastEol = m_eol;  // a file without a final line end keeps lacking one
    if (!m_lines.empty()) {
      // The old ending is read before EndLine fills it in, and then goes to the new last line.
      // Adding y=2 under [b] to a file that ends in "x=1" without a line end gives that line an
      // ending and leaves "y=2" without one.
      lastEol = m_lines.back().eol;
      EndLine(m_lines.size() - 1);
    }
    m_lines.push_back(ClassifyLine("[" + sec + "]", m_eol));
    m_lines.push_back(ClassifyLine(k + "=" + v, lastEol));
    return;
  }
  std::string foldedKey = FoldNameCase(k);
  size_t end = SectionEnd(header);
  size_t lastEntry = header;
  for (size_t i = header + 1; i < end; ++i) {
    Line& l = m_lines[i];
    if (l.kind != LineKind::Entry) continue;
    if (l.foldedName == foldedKey) {
      // Everything up to the value stays, so "Key = 5" set to 7 becomes "Key = 7" with its
      // spelling and spacing. As that prefix is unchanged, the folded name and value offset remain
      // correct.
      l.content = l.content.substr(0, l.valueStart) + v;
      return;
    }
    // Ends up as the section's last entry, or the header if it has none. A new entry goes right
    // below it, ahead of any comments or blank lines that close the section.
    lastEntry = i;
  }
  std::string eol = m_eol;
  if (lastEntry + 1 == m_lines.size()) eol = m_lines[lastEntry].eol;  // see above
  EndLine(lastEntry);
  m_lines.insert(m_lines.begin() + static_cast<long>(lastEntry + 1), ClassifyLine(k + "=" + v, eol));
}

// ---- file-level operations ----

int ReadIniValue(const std::string& path, std::string_view section, std::string_view key,
                 std::string& value) {
  value.clear();
  std::string bytes;
  if (int err = ReadFileBytes(path, bytes, fileio::FileKinds::AnyReadable)) return err;
  // A missing section or key gives an empty value and 0, which the caller cannot tell from a key
  // that is present but empty.
  value = IniDocument::Parse(bytes).Get(section, key).value_or("");
  return 0;
}

int WriteIniValue(const std::string& path, std::string_view section, std::string_view key,
                  std::string_view value) {
  // Writers in other processes take the same lock and read again under it, so none of them
  // writes back a file that misses another's change.
  fileio::FolderLock lock(fileio::FolderOf(fileio::ResolveWriteTarget(path)));
  std::string bytes;
  if (int err = ReadFileBytes(path, bytes)) return err;
  IniDocument doc = IniDocument::Parse(bytes);
  // Checked before the change: a file that cannot be reproduced byte for byte is refused with
  // EILSEQ and left alone, because rewriting it would alter text outside the entry being set.
  if (!doc.RoundTrips() || doc.Serialize() != bytes) return EILSEQ;
  doc.Set(section, key, value);
  return WriteFileAtomically(path, doc.Serialize(), WriteMode::AtomicOrInPlace);
}

}  // namespace tw
