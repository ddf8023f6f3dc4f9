// The replacement text of the RegEx command.
#include "commands/regex_encodings/regex_replacement.h"

#include <cstdint>

#include "interp/text.h"

namespace tw {

namespace {

// Parses a replacement template once into a list of pieces, each either literal text or a group
// number, and builds every replacement by walking that list. The constructor settles all syntax
// questions: it checks each reference against the compiled pattern and turns one that names no
// group into plain text. Expansion therefore has nothing left to parse and no error to report.
// Neighbouring literals are merged, so the list alternates only where a group intervenes.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Byte length of the character starting at s[i].
size_t CharLength(std::string_view s, size_t i) {
  size_t j = i + 1;
  // A lead byte takes at most three continuation bytes, fewer when the text ends or breaks off;
  // any other byte counts as one, so the result is at least 1.
  if (static_cast<unsigned char>(s[i]) >= 0xC0)
    while (j < s.size() && j - i < 4 && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) ++j;
  return j - i;
}

}  // namespace

void RegexReplacement::AddLiteral(std::string_view s) {
  if (m_pieces.empty() || m_pieces.back().group >= 0) m_pieces.push_back({-1, {}});
  m_pieces.back().text.append(s);
}

void RegexReplacement::AddGroup(int n) { m_pieces.push_back({n, {}}); }

RegexReplacement::RegexReplacement(std::string_view t, const Regex& regex) {
  size_t i = 0;
  while (i < t.size()) {
    char c = t[i];
    if (c == '$') {
      size_t j = i + 1;
      if (j < t.size() && IsDigit(t[j])) {
        size_t k = j;
        uint64_t n = 0;
        while (k < t.size() && IsDigit(t[k])) {
          // Stops growing once n exceeds the group count, so a long digit run cannot overflow:
          // with 3 groups, "$1234" leaves n at 12 while k still passes every digit.
          if (n <= regex.CaptureCount()) n = n * 10 + static_cast<uint64_t>(t[k] - '0');
          ++k;
        }
        // A number that is too large is not shortened to one that fits: with 3 groups, "$12" stays
        // "$12" and does not become group 1 followed by "2".
        if (n <= regex.CaptureCount()) {
          AddGroup(static_cast<int>(n));
          i = k;
          continue;
        }
      } else if (j < t.size() && t[j] == '<') {
        size_t close = t.find('>', j + 1);
        if (close != std::string_view::npos) {
          int n = regex.GroupNumber(t.substr(j + 1, close - j - 1));
          if (n > 0) {
            AddGroup(n);
            i = close + 1;
            continue;
          }
        }
      } else if (j < t.size() && IsNameChar(t[j])) {
        size_t k = j;
        while (k < t.size() && IsNameChar(t[k])) ++k;
        int n = regex.GroupNumber(t.substr(j, k - j));
        if (n > 0) {
          AddGroup(n);
          i = k;
          continue;
        }
      }
      // Only the "$" is consumed here; whatever followed it is parsed again as ordinary text.
      AddLiteral("$");
      ++i;
      continue;
    }
    if (c == '\\') {
      if (i + 1 >= t.size()) {
        AddLiteral("\\");
        ++i;
        continue;
      }
      char d = t[i + 1];
      const char* code = nullptr;
      switch (d) {
        case 'a': code = "\x07"; break;
        case 'b': code = "\x08"; break;
        case 'e': code = "\x1B"; break;
        case 'f': code = "\x0C"; break;
        case 'n': code = "\n"; break;
        case 'r': code = "\r"; break;
        case 't': code = "\t"; break;
        case 'v': code = "\x0B"; break;
        default: break;
      }
      if (code) {
        AddLiteral(code);
        i += 2;
        continue;
      }
      if (d == 'x') {
        // Takes two hex digits at most, so "\x414" gives "A" and then a literal "4".
        size_t k = i + 2;
        int value = 0;
        while (k < t.size() && k < i + 4 && HexValue(t[k]) >= 0) value = value * 16 + HexValue(t[k++]);
        std::string ch;
        AppendUtf8(ch, Cp1252ToCodePoint(static_cast<unsigned char>(value)));
        AddLiteral(ch);
        i = k;
        continue;
      }
      // Steps over the whole UTF-8 character, so a multi-byte one is not split; this is also how
      // "\$" yields a plain "$".
      size_t len = CharLength(t, i + 1);
      AddLiteral(t.substr(i + 1, len));
      i += 1 + len;
      continue;
    }
    size_t k = i;
    while (k < t.size() && t[k] != '$' && t[k] != '\\') ++k;
    AddLiteral(t.substr(i, k - i));
    i = k;
  }
}

void RegexReplacement::AppendExpansion(std::string_view subject, const RegexMatch& match, std::string& out) const {
  for (const Piece& p : m_pieces) {
    if (p.group < 0)
      out += p.text;
    else
      out += match.Group(subject, static_cast<size_t>(p.group));
  }
}

}  // namespace tw
