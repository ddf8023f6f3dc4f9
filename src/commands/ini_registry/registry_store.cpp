// The engine's registry: keys and values kept in text files, one file per root key.
#include "commands/ini_registry/registry_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileio/atomic_file.h"
#include "interp/text.h"

namespace tw::reg {

namespace {

struct RootDef {
  Root root;
  const char* name;
};
// Searched in both directions, by RootFromName and by RootName. The names also form the key
// headers and, through HivePath, the file names, so changing one cuts the engine off from keys
// already stored under it.
const RootDef kRoots[] = {
    {Root::ClassesRoot, "HKEY_CLASSES_ROOT"},   {Root::CurrentUser, "HKEY_CURRENT_USER"},
    {Root::LocalMachine, "HKEY_LOCAL_MACHINE"}, {Root::Users, "HKEY_USERS"},
    {Root::CurrentConfig, "HKEY_CURRENT_CONFIG"}, {Root::DynData, "HKEY_DYN_DATA"},
};

const char kFileHeader[] = "Windows Registry Editor Version 5.00";

// Gives -1 for a character that is no hex digit, so callers test for >= 0 both to validate a digit
// and to find where a run of digits stops.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "\r\n" is tested first because a lone "\n" test would also match it and lose the "\r". The
// result is empty for a last line that the file leaves unterminated, which callers use to decide
// whether a line end has to be added.
std::string LineEndOf(std::string_view raw) {
  if (raw.size() >= 2 && raw.substr(raw.size() - 2) == "\r\n") return "\r\n";
  if (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r')) return std::string(1, raw.back());
  return "";
}

// Folds each element on its own, so keys compare without regard to case while the unfolded path
// keeps the spelling for output.
std::vector<std::string> FoldPath(const KeyPath& path) {
  std::vector<std::string> f;
  f.reserve(path.size());
  for (const std::string& e : path) f.push_back(FoldNameCase(e));
  return f;
}

// A quoted text at s[i] == '"': "\\" and "\"" are escapes, any other backslash is kept as it is.
bool ParseQuoted(std::string_view s, size_t& i, std::string& out) {
  // On success `i` ends just past the closing quote, so the caller can check what follows.
  out.clear();
  ++i;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') {
      ++i;
      return true;
    }
    // Both characters of the pair are needed to make an escape: C:\\x gives C:\x, while in a\nb
    // the backslash and the n both stay.
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      out += s[i + 1];
      i += 2;
      continue;
    }
    out += c;
    ++i;
  }
  // The text ran out before a closing quote, so the caller rejects the line; a quoted text cannot
  // span lines.
  return false;
}

// Inverse of ParseQuoted: it escapes exactly the two characters that ParseQuoted unescapes, so a\b
// becomes a\\b in the file and reads back as a\b.
std::string EscapeQuoted(std::string_view s) {
  std::string r;
  r.reserve(s.size() + 2);
  for (char c : s) {
    if (c == '\\' || c == '"') r += '\\';
    r += c;
  }
  return r;
}

bool RestIsBlank(std::string_view s, size_t i) { return TrimLineBlanks(s.substr(std::min(i, s.size()))).empty(); }

// The name and "=" of a value line; `dataStart` is where the data begins.
bool ParseNameAndEquals(std::string_view s, std::string& name, size_t& dataStart) {
  size_t i = 0;
  while (i < s.size() && IsLineBlank(s[i])) ++i;
  if (i >= s.size()) return false;
  if (s[i] == '@') {
    // "@" stands for the key's default value, held here as an empty name. FormatValueLine turns an
    // empty name back into "@".
    name.clear();
    ++i;
  } else if (s[i] == '"') {
    if (!ParseQuoted(s, i, name)) return false;
    name = BytesToUtf8(name);
  } else {
    return false;
  }
  while (i < s.size() && IsLineBlank(s[i])) ++i;
  if (i >= s.size() || s[i] != '=') return false;
  ++i;
  while (i < s.size() && IsLineBlank(s[i])) ++i;
  // An index into `s` as passed in, leading blanks included; Hive::Parse reuses it on the joined
  // form of the line.
  dataStart = i;
  return true;
}

// The data of a value line (after "="), continuation lines already joined.
std::optional<Value> ParseData(std::string name, std::string_view d) {
  if (!d.empty() && d[0] == '"') {
    size_t i = 0;
    std::string text;
    // Anything but blanks after the closing quote makes the data invalid; the line then stays in
    // the file as text but yields no value.
    if (!ParseQuoted(d, i, text) || !RestIsBlank(d, i)) return std::nullopt;
    return Value::String(std::move(name), BytesToUtf8(text));
  }
  if (StartsWithNoCase(d, "dword:")) {
    size_t i = 6;
    uint32_t v = 0;
    size_t digits = 0;
    // More than eight digits would push the first ones out of `v`, but the digit count below
    // rejects such input, so a shortened number is not returned. "dword:0000000a" gives 10.
    for (; i < d.size() && HexDigit(d[i]) >= 0; ++i, ++digits) v = v << 4 | static_cast<uint32_t>(HexDigit(d[i]));
    if (digits == 0 || digits > 8 || !RestIsBlank(d, i)) return std::nullopt;
    return Value::Dword(std::move(name), v);
  }
  if (!StartsWithNoCase(d, "hex")) return std::nullopt;
  size_t i = 3;
  // Plain "hex:" means binary; a type in parentheses, itself written in hex, replaces this.
  uint32_t type = kBinary;
  if (i < d.size() && d[i] == '(') {
    ++i;
    uint64_t t = 0;
    size_t digits = 0;
    for (; i < d.size() && HexDigit(d[i]) >= 0; ++i, ++digits) t = t << 4 | static_cast<uint64_t>(HexDigit(d[i]));
    if (digits == 0 || digits > 8 || i >= d.size() || d[i] != ')') return std::nullopt;
    type = static_cast<uint32_t>(t);
    ++i;
  }
  if (i >= d.size() || d[i] != ':') return std::nullopt;
  ++i;
  std::string bytes;
  // Reads one or two digits per byte, separated by commas. A list may be empty or end in a comma:
  // "1,ff," gives the two bytes 01 and FF, because the end of the text is accepted both before a
  // digit and after a byte.
  for (;;) {
    while (i < d.size() && IsLineBlank(d[i])) ++i;
    if (i >= d.size()) break;
    int hi = HexDigit(d[i]);
    if (hi < 0) return std::nullopt;
    int v = hi;
    ++i;
    if (i < d.size() && HexDigit(d[i]) >= 0) v = v << 4 | HexDigit(d[i++]);
    bytes += static_cast<char>(v);
    while (i < d.size() && IsLineBlank(d[i])) ++i;
    if (i >= d.size()) break;
    if (d[i] != ',') return std::nullopt;
    ++i;
  }
  Value v;
  v.name = std::move(name);
  v.type = type;
  v.data = std::move(bytes);
  return v;
}

// A hex list line that goes on: its last non-blank character is "\".
bool Continues(std::string_view content) {
  std::string_view t = TrimLineBlanks(content);
  return !t.empty() && t.back() == '\\';
}

// A line that can continue a hex list: blanks, then a hex digit.
bool IsContinuationLine(std::string_view content) {
  // Keeps a stray "\" at the end of a line from swallowing a following key header or a quoted
  // value name, as neither starts with a hex digit.
  std::string_view t = TrimLineBlanks(content);
  return !t.empty() && HexDigit(t[0]) >= 0;
}

}  // namespace

// The match is exact, including case, and short forms are not known. Key headers in a file are
// matched more loosely, ignoring case, in Hive::Parse.
std::optional<Root> RootFromName(std::string_view name) {
  for (const RootDef& r : kRoots)
    if (name == r.name) return r.root;
  return std::nullopt;
}

const char* RootName(Root root) {
  for (const RootDef& r : kRoots)
    if (r.root == root) return r.name;
  return "";
}

// ---- values ----

Value Value::String(std::string name, std::string_view utf8) {
  Value v;
  v.name = std::move(name);
  v.type = kString;
  // The data is UTF-16LE and includes the terminating NUL unit, so "A" is stored as 41 00 00 00.
  // FormatValueLine relies on this exact form to decide whether a string can be written in quotes.
  v.data = Utf8ToUtf16Le(utf8) + std::string(2, '\0');
  return v;
}

Value Value::ExpandString(std::string name, std::string_view utf8) {
  Value v = String(std::move(name), utf8);
  v.type = kExpandString;
  return v;
}

Value Value::Dword(std::string name, uint32_t n) {
  Value v;
  v.name = std::move(name);
  v.type = kDword;
  // Lowest byte first, whatever the byte order of the machine: 0x12345678 is stored as 78 56 34
  // 12. LittleEndian reverses this.
  for (int i = 0; i < 4; ++i) v.data += static_cast<char>((n >> (8 * i)) & 0xFF);
  return v;
}

Value Value::Qword(std::string name, uint64_t n) {
  Value v;
  v.name = std::move(name);
  v.type = kQword;
  for (int i = 0; i < 8; ++i) v.data += static_cast<char>((n >> (8 * i)) & 0xFF);
  return v;
}

Value Value::Binary(std::string name, std::string bytes) {
  Value v;
  v.name = std::move(name);
  v.type = kBinary;
  v.data = std::move(bytes);
  return v;
}

Value Value::MultiString(std::string name, const std::vector<std::string>& utf8) {
  Value v;
  v.name = std::move(name);
  v.type = kMultiString;
  // Each text gets its own NUL unit and one more closes the list: "a" and "b" become 61 00 00 00
  // 62 00 00 00 00 00. An empty list is just the closing NUL.
  for (const std::string& s : utf8) v.data += Utf8ToUtf16Le(s) + std::string(2, '\0');
  v.data += std::string(2, '\0');
  return v;
}

namespace {

// The UTF-16LE units of `data` up to (not including) the first NUL unit, from byte `at`.
std::string_view UnitsToNul(std::string_view data, size_t at) {
  // Moves by whole units, so two zero bytes that belong to different units are not taken for a
  // NUL: 61 00 00 01 is two characters. Without a NUL the text runs to the end of the data, less
  // an odd last byte.
  size_t i = at;
  while (i + 1 < data.size() && !(data[i] == '\0' && data[i + 1] == '\0')) i += 2;
  return data.substr(at, std::min(i, data.size()) - at);
}

uint64_t LittleEndian(std::string_view data) {
  uint64_t v = 0;
  // Goes from the last byte down, so the first byte ends up lowest. The decrement sits in the
  // condition because `i` is unsigned and could not fall below zero to end the loop.
  for (size_t i = data.size(); i-- > 0;) v = v << 8 | static_cast<unsigned char>(data[i]);
  return v;
}

}  // namespace

std::optional<std::string> Value::Text() const {
  if (type != kString && type != kExpandString) return std::nullopt;
  return Utf16LeToUtf8(UnitsToNul(data, 0));
}

std::optional<uint32_t> Value::DwordValue() const {
  // The length is checked because a value read from a hex list can carry this type with any number
  // of bytes.
  if (type != kDword || data.size() != 4) return std::nullopt;
  return static_cast<uint32_t>(LittleEndian(data));
}

std::optional<uint64_t> Value::QwordValue() const {
  if (type != kQword || data.size() != 8) return std::nullopt;
  return LittleEndian(data);
}

std::optional<std::vector<std::string>> Value::Strings() const {
  if (type != kMultiString) return std::nullopt;
  std::vector<std::string> r;
  size_t at = 0;
  while (at + 1 < data.size()) {
    std::string_view units = UnitsToNul(data, at);
    if (units.empty()) break;  // the final NUL
    r.push_back(Utf16LeToUtf8(units));
    // The 2 steps over the NUL unit that ended this text. If the data stopped without one, `at`
    // passes the end and the loop finishes.
    at += units.size() + 2;
  }
  return r;
}

// Chooses the most readable form that loses nothing, falling back to a hex list with the type
// number. The result has no final line end; `eol` is used just for the breaks inside a long hex
// list, and the caller adds the last one.
std::string FormatValueLine(const Value& v, std::string_view eol) {
  std::string line = v.name.empty() ? "@" : "\"" + EscapeQuoted(v.name) + "\"";
  if (v.type == kString) {
    std::optional<std::string> t = v.Text();
    // Quotes are used only if the text fits on one line and rebuilding the value from it gives the
    // same bytes. Data lacking its terminator, or with bytes after the first NUL, fails the
    // comparison and is written as hex. The explicit length 3 is needed to include the NUL in the
    // search set.
    if (t && t->find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos &&
        Value::String(v.name, *t).data == v.data)
      return line + "=\"" + EscapeQuoted(*t) + "\"";
  }
  if (v.type == kDword && v.data.size() == 4) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "=dword:%08x", static_cast<unsigned>(LittleEndian(v.data)));
    return line + buf;
  }
  char prefix[24];
  if (v.type == kBinary)
    std::snprintf(prefix, sizeof prefix, "=hex:");
  else
    std::snprintf(prefix, sizeof prefix, "=hex(%x):", static_cast<unsigned>(v.type));
  line += prefix;
  std::string out;
  size_t width = line.size();
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < v.data.size(); ++i) {
    bool last = i + 1 == v.data.size();
    // A byte takes three columns with its comma, two if it is the last. After "@=hex:", 6 wide, 24
    // bytes reach column 78 and the next would pass 79, so the line breaks there with a "\". A
    // continuation line starts at 2 and holds 25 bytes, or 26 if the last one ends the data.
    if (width + (last ? 2 : 3) > 79 && width > 2) {
      out += line + "\\" + std::string(eol);
      line = "  ";
      width = 2;
    }
    unsigned char b = static_cast<unsigned char>(v.data[i]);
    line += kHex[b >> 4];
    line += kHex[b & 15];
    if (!last) line += ',';
    width += last ? 2 : 3;
  }
  return out + line;
}

std::optional<KeyPath> ParseKeyPath(std::string_view text) {
  // A key header takes one line, so a name with a line break could not be written back as one.
  if (text.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
  if (!text.empty() && text.front() == '\\') text.remove_prefix(1);
  if (!text.empty() && text.back() == '\\') text.remove_suffix(1);
  KeyPath path;
  if (text.empty()) return path;
  size_t start = 0;
  for (;;) {
    size_t bs = text.find('\\', start);
    std::string_view e = text.substr(start, bs == std::string_view::npos ? std::string_view::npos : bs - start);
    if (e.empty()) return std::nullopt;
    path.emplace_back(e);
    if (bs == std::string_view::npos) break;
    start = bs + 1;
  }
  return path;
}

// ---- the hive ----

Hive::Hive(Root root) : m_root(root) { m_blocks.emplace_back(); }

// Splits the text into blocks, one per header line, with the lines before the first header in a
// block of their own. Lines keep their exact text and line end beside the decoded value, so
// Serialize can give back untouched parts as they were, including comments and lines that could
// not be understood.
Hive Hive::Parse(Root root, std::string_view bytes) {
  Hive h(root);
  EditableText t = DecodeEditableText(bytes);
  h.m_encoding = t.encoding;
  h.m_roundTrips = t.roundTrips;
  h.m_eol = DominantLineEnd(t.text);
  const std::string rootName = RootName(root);
  std::vector<RawLine> lines = SplitRawLines(t.text);
  auto raw = [&](size_t i) { return std::string(lines[i].content) + std::string(lines[i].eol); };

  // The loop has no step of its own: the header branch advances `i` as it takes the line, and the
  // other branch may take several lines at once.
  for (size_t i = 0; i < lines.size();) {
    std::string_view s = lines[i].content;
    while (!s.empty() && IsLineBlank(s.front())) s.remove_prefix(1);

    // Any line starting with "[" opens a new block, even if its path is damaged or belongs to
    // another root. Otherwise the values below it would be credited to the key before it.
    if (!s.empty() && s[0] == '[') {
      Block b;
      b.header = raw(i++);
      // Searches from the end because a key name may itself contain "]"; the header
      // [HKEY_USERS\a]b] names the key a]b.
      size_t close = s.rfind(']');
      if (close != std::string_view::npos && RestIsBlank(s, close + 1)) {
        std::string_view inner = s.substr(1, close - 1);
        // The character after the root name must be a backslash or the end, so that HKEY_USERS2 is
        // not taken for HKEY_USERS with a key named 2.
        if (StartsWithNoCase(inner, rootName) &&
            (inner.size() == rootName.size() || inner[rootName.size()] == '\\')) {
          std::optional<KeyPath> path = ParseKeyPath(BytesToUtf8(inner.substr(rootName.size())));
          if (path) {
            b.reachable = true;
            b.path = std::move(*path);
            b.foldedPath = FoldPath(b.path);
          }
        }
      }
      h.m_blocks.push_back(std::move(b));
      continue;
    }

    // Safe on the first line too, since the constructor has already added the block for text
    // before any header.
    Block& cur = h.m_blocks.back();
    Entry e;
    std::string name;
    size_t dataStart = 0;
    if (cur.reachable && ParseNameAndEquals(s, name, dataStart)) {
      std::string logical(s);
      e.raw = raw(i);
      if (StartsWithNoCase(s.substr(dataStart), "hex")) {
        // Join continuation lines: drop each trailing "\" and the next line's leading blanks.
        while (Continues(logical) && i + 1 < lines.size() && IsContinuationLine(lines[i + 1].content)) {
          // `s` has no leading blanks, so trimming does not shift the text and `dataStart` still
          // points at the data. The original lines go to e.raw unjoined.
          logical = std::string(TrimLineBlanks(logical));
          logical.pop_back();
          logical += TrimLineBlanks(lines[i + 1].content);
          e.raw += raw(++i);
        }
      }
      e.value = ParseData(std::move(name), std::string_view(logical).substr(dataStart));
      if (e.value) e.foldedName = FoldNameCase(e.value->name);
      // Set even if the data could not be decoded: lookups skip such an entry, but SetValue still
      // counts it when it looks for the end of the key's values.
      e.valueLine = true;
    } else {
      e.raw = raw(i);
    }
    ++i;
    cur.entries.push_back(std::move(e));
  }
  return h;
}

std::string Hive::Serialize() const {
  std::string text;
  for (const Block& b : m_blocks) {
    text += b.header;
    for (const Entry& e : b.entries) text += e.raw;
  }
  return EncodeEditableText(m_encoding, text);
}

// True if `fk` is a leading part of the block's path, compared by whole elements, so Soft does not
// cover Software. An empty `fk` covers all reachable blocks. The length test must come first, as
// std::equal reads fk.size() elements from the block's path.
bool Hive::IsUnder(const Block& b, const std::vector<std::string>& fk, bool orSame) const {
  if (!b.reachable) return false;
  if (b.foldedPath.size() < fk.size() || (!orSame && b.foldedPath.size() == fk.size())) return false;
  return std::equal(fk.begin(), fk.end(), b.foldedPath.begin());
}

// The pointer lasts only until m_blocks grows, so look the block up again after appending a
// header.
Hive::Block* Hive::FirstBlock(const std::vector<std::string>& fk) {
  for (Block& b : m_blocks)
    if (b.reachable && b.foldedPath == fk) return &b;
  return nullptr;
}

bool Hive::KeyExists(const KeyPath& key) const {
  if (key.empty()) return true;
  std::vector<std::string> fk = FoldPath(key);
  // A key needs no header of its own: if the file has just a header for A\B, then A exists too.
  for (const Block& b : m_blocks)
    if (IsUnder(b, fk, true)) return true;
  return false;
}

// The same key may head several blocks. The first match in file order wins, which is also the
// entry SetValue replaces.
std::optional<Value> Hive::GetValue(const KeyPath& key, std::string_view name) const {
  std::vector<std::string> fk = FoldPath(key);
  std::string fname = FoldNameCase(name);
  for (const Block& b : m_blocks) {
    if (!b.reachable || b.foldedPath != fk) continue;
    for (const Entry& e : b.entries)
      if (e.value && e.foldedName == fname) return e.value;
  }
  return std::nullopt;
}

// Names come in file order; a repeated name is listed once, in its first spelling, and the default
// value appears as an empty string.
std::vector<std::string> Hive::ValueNames(const KeyPath& key) const {
  std::vector<std::string> fk = FoldPath(key);
  std::vector<std::string> names, seen;
  for (const Block& b : m_blocks) {
    if (!b.reachable || b.foldedPath != fk) continue;
    for (const Entry& e : b.entries) {
      if (!e.value || std::find(seen.begin(), seen.end(), e.foldedName) != seen.end()) continue;
      seen.push_back(e.foldedName);
      names.push_back(e.value->name);
    }
  }
  return names;
}

std::vector<std::string> Hive::SubkeyNames(const KeyPath& key) const {
  std::vector<std::string> fk = FoldPath(key);
  // IsUnder with `orSame` false admits only paths longer than `fk`, so the element at index
  // fk.size() exists. The map also sorts the result by folded name.
  std::map<std::string, std::string> children;  // folded name -> first spelling
  for (const Block& b : m_blocks)
    if (IsUnder(b, fk, false)) children.emplace(b.foldedPath[fk.size()], b.path[fk.size()]);
  std::vector<std::string> names;
  for (auto& [folded, name] : children) names.push_back(name);
  return names;
}

// Builds a tree from the paths and lists it depth first, parents before children and siblings in
// folded order. Headers for C and A\B under the key give A, A\B, C; A is included though it has no
// header.
std::vector<std::string> Hive::AllSubkeys(const KeyPath& key) const {
  struct Node {
    std::string name;
    std::map<std::string, Node> children;
  };
  std::vector<std::string> fk = FoldPath(key);
  Node top;
  for (const Block& b : m_blocks) {
    if (!IsUnder(b, fk, false)) continue;
    Node* n = &top;
    for (size_t i = fk.size(); i < b.path.size(); ++i) {
      auto [it, added] = n->children.try_emplace(b.foldedPath[i]);
      if (added) it->second.name = b.path[i];
      n = &it->second;
    }
  }
  std::vector<std::string> out;
  // A lambda cannot call itself by name, so it receives itself as `self`.
  auto walk = [&](auto& self, const Node& n, const std::string& prefix) -> void {
    for (const auto& [folded, child] : n.children) {
      std::string rel = prefix.empty() ? child.name : prefix + "\\" + child.name;
      out.push_back(rel);
      self(self, child, rel);
    }
  };
  walk(walk, top, "");
  return out;
}

std::string Hive::HeaderLine(const KeyPath& key) const {
  std::string h = "[";
  h += RootName(m_root);
  for (const std::string& e : key) h += "\\" + e;
  return h + "]";
}

void Hive::EnsureFinalLineEnd() {
  // Goes back to the last block that holds any text, so that whatever is appended next starts on a
  // new line.
  for (size_t i = m_blocks.size(); i-- > 0;) {
    Block& b = m_blocks[i];
    std::string* last = !b.entries.empty() ? &b.entries.back().raw : &b.header;
    if (last->empty()) continue;  // an empty preamble
    if (LineEndOf(*last).empty()) *last += m_eol;
    return;
  }
}

void Hive::AppendHeader(const KeyPath& key) {
  bool emptyFile = m_blocks.size() == 1 && m_blocks[0].entries.empty();
  if (emptyFile) {
    // A new file starts with the format's header line and a blank line, kept as ordinary text in
    // the first block.
    m_blocks[0].entries.push_back(Entry{std::string(kFileHeader) + m_eol + m_eol, std::nullopt, "", false});
  } else {
    EnsureFinalLineEnd();
    // Blocks are separated by a blank line unless the file already ends with one.
    Block& last = m_blocks.back();
    std::string_view end = !last.entries.empty() ? last.entries.back().raw : last.header;
    // Removes the line end and looks at what is left of the last line: if it is not blank, an
    // empty line is added before the new header.
    if (!TrimLineBlanks(std::string_view(end).substr(0, end.size() - LineEndOf(end).size())).empty())
      last.entries.push_back(Entry{m_eol, std::nullopt, "", false});
  }
  Block b;
  b.header = HeaderLine(key) + m_eol;
  b.reachable = true;
  b.path = key;
  b.foldedPath = FoldPath(key);
  m_blocks.push_back(std::move(b));
}

bool Hive::CreateKey(const KeyPath& key) {
  if (KeyExists(key)) return false;
  size_t have = 0;
  while (have < key.size() && KeyExists(KeyPath(key.begin(), key.begin() + static_cast<long>(have + 1)))) ++have;
  // Writes a header for each missing level: with A present, creating A\B\C adds A\B and then
  // A\B\C. Looking for the first missing level is enough, because a key that exists implies all
  // its parents.
  for (size_t n = have + 1; n <= key.size(); ++n) AppendHeader(KeyPath(key.begin(), key.begin() + static_cast<long>(n)));
  return true;
}

bool Hive::SetValue(const KeyPath& key, const Value& value) {
  // A line break in the name would split the value line in the file. Returning false makes
  // Store::Update leave the file alone.
  if (value.name.find_first_of("\r\n") != std::string::npos) return false;
  std::vector<std::string> fk = FoldPath(key);
  std::string fname = FoldNameCase(value.name);
  for (Block& b : m_blocks) {
    if (!b.reachable || b.foldedPath != fk) continue;
    for (Entry& e : b.entries) {
      if (!e.value || e.foldedName != fname) continue;
      Value renamed = value;  // the value keeps the spelling of its name
      renamed.name = e.value->name;
      // The replaced line keeps its own line end, even a missing one on the last line of the file.
      std::string eol = LineEndOf(e.raw);
      e.raw = FormatValueLine(renamed, eol.empty() ? m_eol : eol) + eol;
      e.value = std::move(renamed);
      return true;
    }
  }
  Block* b = FirstBlock(fk);
  if (!b) {
    // A key that exists only through the headers of its subkeys gets a header of its own.
    if (!CreateKey(key)) AppendHeader(key);
    // Needed again because appending a block may move the others in memory. An empty key also
    // works: it gets a header with just the root name.
    b = FirstBlock(fk);
  }
  // The new value goes after the last value line, or right after the header if there is none, so
  // blank lines and comments that close the block stay below it.
  size_t at = 0;
  for (size_t i = 0; i < b->entries.size(); ++i)
    if (b->entries[i].valueLine) at = i + 1;
  std::string& before = at == 0 ? b->header : b->entries[at - 1].raw;
  if (LineEndOf(before).empty()) before += m_eol;
  Entry e{FormatValueLine(value, m_eol) + m_eol, value, fname, true};
  b->entries.insert(b->entries.begin() + static_cast<long>(at), std::move(e));
  return true;
}

// Removes matches from all blocks of the key, since a duplicate left behind would become the value
// that GetValue finds.
bool Hive::DeleteValue(const KeyPath& key, std::string_view name) {
  std::vector<std::string> fk = FoldPath(key);
  std::string fname = FoldNameCase(name);
  bool changed = false;
  for (Block& b : m_blocks) {
    if (!b.reachable || b.foldedPath != fk) continue;
    size_t before = b.entries.size();
    std::erase_if(b.entries, [&](const Entry& e) { return e.value && e.foldedName == fname; });
    changed = changed || b.entries.size() != before;
  }
  return changed;
}

// Removes the key with its subkeys, including comments and undecoded lines in their blocks. The
// root itself cannot be deleted. A parent that existed only through these headers disappears as
// well.
bool Hive::DeleteKey(const KeyPath& key) {
  if (key.empty()) return false;
  std::vector<std::string> fk = FoldPath(key);
  size_t before = m_blocks.size();
  std::erase_if(m_blocks, [&](const Block& b) { return IsUnder(b, fk, true); });
  return m_blocks.size() != before;
}

// ---- the files ----

std::string Store::DefaultFolder() {
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // A relative XDG_CONFIG_HOME is passed over, so the registry's place does not depend on the
  // current directory. HOME comes next, then the user's passwd entry; if none serves, the empty
  // result makes Load and Update return ENOENT.
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else if (home && home[0]) {
    base = std::string(home) + "/.config";
  } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0]) {
    base = std::string(pw->pw_dir) + "/.config";
  } else {
    return "";
  }
  return base + "/tarnwick/registry";
}

std::string Store::HivePath(Root root) const { return m_folder + "/" + RootName(root) + ".reg"; }

int Store::Load(Root root, Hive& hive) const {
  // Reset first, so that on failure the caller holds an empty hive and not old contents. A missing
  // file counts as an empty registry and returns 0.
  hive = Hive(root);
  if (m_folder.empty()) return ENOENT;  // no home folder to keep a registry in
  std::string bytes;
  int err = ReadFileBytes(HivePath(root), bytes);
  if (err == ENOENT) return 0;
  if (err) return err;
  hive = Hive::Parse(root, bytes);
  return 0;
}

namespace {

int MakeFolders(const std::string& path) {
  if (path.empty()) return ENOENT;
  // Starts at 1 so that a leading "/" does not produce an empty path. For /a/b it makes /a and
  // then /a/b.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  // EEXIST was accepted above even where a plain file has the name, so the final path is checked
  // to be a folder.
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

}  // namespace

// Returns 0 or an errno value. `change` reports whether the hive needs writing; false leaves the
// file as it is and still counts as success. It can run twice, first on an empty probe and then on
// the real hive, so it must not use up what it captures or have effects outside the hive.
int Store::Update(Root root, const std::function<bool(Hive&)>& change) {
  if (m_folder.empty()) return ENOENT;  // no home folder to keep a registry in
  struct stat st {};
  if (::stat(m_folder.c_str(), &st) != 0 && errno == ENOENT) {
    // No registry yet: create its folder only for an edit that writes something.
    Hive probe(root);
    if (!change(probe)) return 0;
  }
  if (int err = MakeFolders(m_folder)) return err;
  // Held until the function returns, so that reading, changing and writing form one step and two
  // updates taking this lock cannot overwrite each other's result.
  fileio::FolderLock lock(m_folder);
  if (!lock.held()) return lock.error();
  std::string bytes;
  int err = ReadFileBytes(HivePath(root), bytes);
  Hive hive(root);
  if (err == ENOENT) {
    err = 0;
  } else if (err == 0) {
    hive = Hive::Parse(root, bytes);
    // If the unchanged hive would not serialize to the same bytes, a rewrite would alter parts
    // nobody asked to change, so the edit is refused before `change` runs.
    if (!hive.RoundTrips() || hive.Serialize() != bytes) err = EILSEQ;
  }
  if (err == 0 && change(hive)) err = WriteFileAtomically(HivePath(root), hive.Serialize());
  return err;
}

}  // namespace tw::reg
