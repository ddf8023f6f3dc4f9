// Easy patterns: the tokenizer and the translator into PCRE2 regular expressions.
#include "commands/easy_patterns/easy_patterns.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "commands/easy_patterns/easy_pattern_tables.h"
#include "interp/text.h"

namespace tw {

namespace {

// Every message the translator reports, in one place; "%s" stands for the word, number or
// character the message names.
enum class Msg {
  kExpectingBracket,
  kExpectingRange,
  kUnexpectedEnd,
  kNotValidKeyword,
  kUnmatchedParen,
  kExpectingClassAfterNot,
  kNotCharNoSense,
  kExpectingCaptureAs,
  kMustBeFollowedBy,
  kMustBeFollowedByString,
  kInvalidGroupName,
  kInvalidHexDigit,
  kRangeOrder,
  kExpectingTo,
  kExpectingOrMore,
  kInvalidQuantifier,
  kNoEbcdicCode,
  kNestedTooDeeply,
};

// Indexed by the value of Msg, so both lists must keep the same order and length; a new message
// goes at the same place in each.
constexpr std::string_view kMessages[] = {
    "Expecting ]",
    "Expecting .. range",
    "Unexpected end of string - check for enclosed <> () or string quotes",
    "%s is not a valid keyword",
    "Unmatched () - you need a )",
    "Expecting a character class after 'not'",
    "'not char' does not make sense",
    "expecting capture() as 'varname'",
    "%s must be followed by ( ... )",
    "%s must be followed by ( string value )",
    "Invalid group name [%s]",
    "\\xHH Invalid hex digit '%s'",
    "{n,m} m must be greater than or equal to n",
    "Expecting %s to <digits>",
    "Expecting <digits> or more ... ",
    "Invalid quantifier %s",
    "'%s' has no EBCDIC code",
    "Pattern nested too deeply",
};

// Only the first "%s" is replaced, so a "%s" inside the argument stays as typed. A message without
// a placeholder ignores the argument.
std::string Text(Msg m, std::string_view arg = {}) {
  std::string s(kMessages[static_cast<int>(m)]);
  size_t at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, arg);
  return s;
}

// Nesting of groups and counts that a pattern may use; deeper patterns are reported rather than
// exhausting the stack.
constexpr int kMaxDepth = 200;

// Counts above this are kept at this value: the regular-expression library refuses them anyway.
constexpr uint64_t kMaxNumber = 0xFFFFFFFFu;

// Carries a finished message from any depth of the parser to TranslateEasyPattern, which is where
// it is caught.
struct TranslationError {
  std::string message;
};

enum class TokenType {
  kNone,  // end of the pattern
  kDigit,
  kOperator,
  kKeyword,
  kCharacterClass,
  kLiteral,
  kRange,
  kEnd,  // "]"
};

struct Token {
  TokenType type = TokenType::kNone;
  std::string text;  // word, digits, operator, or the content of a string or "<...>" class
  size_t pos = 0;    // byte offset of the token in the pattern
  // Held at kMaxNumber when larger, so it suits counts; character codes are taken from low_byte
  // instead.
  uint64_t number = 0;
  unsigned char low_byte = 0;  // the number's exact low 8 bits
  const EasyPatternKeyword* keyword = nullptr;  // nullptr for a "group..." word
  // Tells a one-character string from a "<...>" class, since both get the type kCharacterClass;
  // ebcdic() accepts only strings.
  bool quoted = false;
};

// A character class under construction. `content` is the text between "[" and "]" without a
// leading "^"; `any` is the class of every character.
struct CharClass {
  // When this is set, content stays empty, so it must be tested before an empty content is taken
  // to mean "matches nothing".
  bool any = false;
  bool negated = false;
  std::string content;
};

// A translated item: a class (still open to "not", merging and direct counting) or regex text.
struct Item {
  bool is_class = false;
  CharClass cls;
  std::string text;
};

Item ClassItem(CharClass c) { return Item{true, std::move(c), {}}; }
Item TextItem(std::string t) { return Item{false, {}, std::move(t)}; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Text that matches itself outside a class.
void AppendLiteral(std::string& out, std::string_view s) {
  for (char c : s) {
    switch (c) {
      // Bytes of a multi-byte UTF-8 character are all 0x80 or higher and never equal one of these,
      // so working byte by byte can't split a character.
      case '$': case '(': case ')': case '*': case '+': case '.': case '?':
      case '[': case '\\': case ']': case '^': case '{': case '|': case '}':
        out += '\\';
        break;
      default:
        break;
    }
    out += c;
  }
}

// Text that stands for its own characters inside a class.
std::string ClassEscape(std::string_view s) {
  std::string out;
  for (char c : s) {
    // These are the characters with a meaning inside brackets. "<a-z>" therefore gives "a\-z",
    // three single characters and no range, and a leading "^" doesn't negate.
    if (c == '-' || c == '[' || c == '\\' || c == ']' || c == '^') out += '\\';
    out += c;
  }
  return out;
}

std::string HexEscape(unsigned char b) {
  static const char kHex[] = "0123456789ABCDEF";
  // Two digits are written even for small values, 13 giving "\x0D", so a digit that follows in the
  // expression isn't taken into the escape.
  return std::string("\\x") + kHex[b >> 4] + kHex[b & 15];
}

CharClass TableClass(std::string_view reg_expr) {
  CharClass c;
  // The marker must be recognised before the other tests, or its control characters would end up
  // as the content of a class.
  if (reg_expr == EasyPatternAnyCharMarker()) {
    c.any = true;
  } else if (!reg_expr.empty() && reg_expr[0] == '^') {
    c.negated = true;
    c.content = reg_expr.substr(1);
  } else {
    c.content = reg_expr;
  }
  return c;
}

std::string EmitClass(const CharClass& c) {
  if (c.any) return ".";
  // An empty class matches nothing and its negation every character; "[]" and "[^]" would
  // swallow the rest of the expression.
  if (c.content.empty()) return c.negated ? "." : "(?!)";
  if (c.negated) return "[^" + c.content + "]";
  // Counts code points, not bytes, so an accented letter of two bytes is also written without
  // brackets. The content is unescaped here: a character that ClassEscape had to escape has two
  // code points and goes to the next test.
  if (CodePointCount(c.content) == 1) {
    std::string out;
    AppendLiteral(out, c.content);
    return out;
  }
  // A two-byte escape such as "\t" or "\-" means the same outside brackets and can stand alone.
  if (c.content.size() == 2 && c.content[0] == '\\') return c.content;
  return "[" + c.content + "]";
}

// Applies a count suffix: classes take it directly, anything else inside a group.
std::string Counted(const Item& item, std::string_view suffix) {
  // The group makes the count cover the whole text: "2 'ab'" gives "(?:ab){2}", whereas "ab{2}"
  // would repeat only the "b". A class is already a single unit.
  std::string out = item.is_class ? EmitClass(item.cls) : "(?:" + item.text + ")";
  out += suffix;
  return out;
}

std::string RepeatSuffix(uint64_t n) {  // "n or more"
  if (n == 0) return "*";
  if (n == 1) return "+";
  return "{" + std::to_string(n) + ",}";
}

// The name is pasted unescaped between "<" and ">", so letting through a ">" or a parenthesis
// would change the structure of the expression.
bool ValidGroupName(std::string_view name) {
  if (name.empty() || IsDigit(name[0])) return false;
  for (char c : name)
    if (!IsLetter(c) && !IsDigit(c) && c != '_') return false;
  return true;
}

// Length of the UTF-8 sequence at s[i] and its code point; an invalid byte stands for itself.
size_t CodePointAt(std::string_view s, size_t i, uint32_t& cp) {
  size_t len = DecodeUtf8(s, i, cp);
  // A length of zero from the decoder marks an invalid sequence. Returning 1 instead guarantees
  // that a loop adding the length moves forward.
  if (len != 0) return len;
  cp = static_cast<unsigned char>(s[i]);
  return 1;
}

// The Windows-1252 byte of a code point, when it has one.
std::optional<unsigned char> AnsiByte(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
  // Only 0x80 to 0x9F differ from the code point values, so they are searched in reverse: the euro
  // sign, U+20AC, is found at byte 0x80.
  for (unsigned b = 0x80; b < 0xA0; ++b)
    if (Cp1252ToCodePoint(static_cast<unsigned char>(b)) == cp) return static_cast<unsigned char>(b);
  return std::nullopt;
}

// A recursive-descent parser that writes the expression while it reads. Translate copies text
// outside brackets and calls Expression for each "[...]"; Expression calls ParseItem per item,
// which goes on to counts, groups, keywords or classes. They share m_pos, the place after the
// current token, and m_tok, the token itself. A parse method starts with m_tok on its first token
// and returns with m_tok on its last one, so whoever looks ahead must restore both if the token
// isn't used. An error leaves by exception, and the object isn't used again.
class Translator {
 public:
  explicit Translator(std::string_view pattern) : m_src(pattern) {}

  std::string Translate() {
    std::string out, run;
    // Literal text is gathered and closed off as one group before a bracket or the end:
    // "a.b[digit]" gives "(?:a\.b)(?:[[:digit:]])".
    auto flush = [&] {
      if (!run.empty()) out += "(?:" + run + ")";
      run.clear();
    };
    while (m_pos < m_src.size()) {
      char c = m_src[m_pos];
      if (c == '[') {
        flush();
        ++m_pos;
        // Expression has consumed the closing bracket when it returns, so the loop goes on with
        // the character after it. An empty "[]" adds nothing.
        out += Expression(']');
        continue;
      }
      AppendLiteral(run, std::string_view(&m_src[m_pos], 1));
      ++m_pos;
    }
    flush();
    return out;
  }

 private:
  // Position and token belong together: restoring only one would make the next call of Next skip
  // or repeat a token. The depth isn't saved, because the guards have balanced it by the time of a
  // restore.
  struct State {
    size_t pos;
    Token tok;
  };

  // Counts one level for each active Expression and ParseItem. A parenthesis passes through both
  // and so uses two levels, while a count in front of an item uses one more.
  class DepthGuard {
   public:
    explicit DepthGuard(Translator& t) : m_translator(t) {
      if (++m_translator.m_depth > kMaxDepth) m_translator.Fail(Text(Msg::kNestedTooDeeply));
    }
    ~DepthGuard() { --m_translator.m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

   private:
    Translator& m_translator;
  };

  State Save() const { return {m_pos, m_tok}; }
  void Restore(State s) {
    m_pos = s.pos;
    m_tok = std::move(s.tok);
  }

  [[noreturn]] void Fail(const std::string& message) const {
    size_t line = 1;
    // Counts the line breaks before the start of the current token, so the token that is to be
    // blamed must still be in m_tok when Fail is called.
    for (size_t i = 0; i < m_tok.pos && i < m_src.size(); ++i)
      if (m_src[i] == '\n') ++line;
    throw TranslationError{"Line: " + std::to_string(line) + " " + message + ", found " + m_tok.text};
  }

  bool IsOp(char op) const {
    return m_tok.type == TokenType::kOperator && m_tok.text.size() == 1 && m_tok.text[0] == op;
  }
  // The current token is the keyword-table row spelt `name` (any case in the pattern).
  bool IsWord(std::string_view name) const {
    // Compares with the spelling in the table, not the one in the pattern, so name must be written
    // exactly as in its row. The null test covers "group..." words, which have no row.
    return m_tok.type == TokenType::kKeyword && m_tok.keyword && m_tok.keyword->keyword == name;
  }
  bool IsAnyOf(std::initializer_list<std::string_view> names) const {
    for (std::string_view n : names)
      if (IsWord(n)) return true;
    return false;
  }
  bool IsNegationWord() const { return IsAnyOf({"not", "non", "anyexcept"}); }
  bool IsAnyCharWord() const {
    return m_tok.type == TokenType::kKeyword && m_tok.keyword &&
           m_tok.keyword->reg_expr == EasyPatternAnyCharMarker();
  }
  bool IsCountStart() const {
    return m_tok.type == TokenType::kDigit ||
           (m_tok.type == TokenType::kKeyword && m_tok.keyword && m_tok.keyword->is_quantifier);
  }
  // Tokens that may begin a character class: classes, class keywords, "not", ascii, ebcdic.
  bool StartsClassOperand() const {
    if (m_tok.type == TokenType::kCharacterClass) return true;
    if (m_tok.type != TokenType::kKeyword || !m_tok.keyword) return false;
    return m_tok.keyword->sub_type == 0 || IsNegationWord() || IsAnyOf({"ascii", "asc", "ebcdic"});
  }

  // Reads the next token into m_tok; blanks, comments and unlisted characters are skipped.
  void Next() {
    for (;;) {
      // Resetting first clears the digits, flags and keyword of the previous token; at the end of
      // the pattern the fresh token is already the kNone that callers test for.
      m_tok = Token{};
      m_tok.pos = m_pos;
      if (m_pos >= m_src.size()) return;
      char c = m_src[m_pos];
      if (c == '#' || c == ';') {
        size_t nl = m_src.find('\n', m_pos);
        m_pos = nl == std::string_view::npos ? m_src.size() : nl + 1;
        continue;
      }
      if (c == '"' || c == '\'') {
        // The string ends at the next quote of the same kind; a backslash doesn't protect it. A
        // double quote can be put between single quotes and the other way round.
        size_t end = m_src.find(c, m_pos + 1);
        if (end == std::string_view::npos) {
          m_tok.type = TokenType::kLiteral;
          m_tok.text = m_src.substr(m_pos + 1);
          Fail(Text(Msg::kUnexpectedEnd));
        }
        m_tok.text = m_src.substr(m_pos + 1, end - m_pos - 1);
        m_tok.quoted = true;
        // A one-character string counts as a class, so that "'a' or 'b'" can merge to "[ab]" and
        // "not 'a'" is possible. An empty string is a literal.
        m_tok.type = CodePointCount(m_tok.text) == 1 ? TokenType::kCharacterClass : TokenType::kLiteral;
        m_pos = end + 1;
        return;
      }
      // A "$" starts a hexadecimal number only when a hex digit follows, as in "$0D"; otherwise it
      // is skipped like other unlisted characters.
      if (IsDigit(c) || (c == '$' && m_pos + 1 < m_src.size() && HexValue(m_src[m_pos + 1]) >= 0)) {
        m_tok.type = TokenType::kDigit;
        unsigned base = 10;
        if (c == '$') {
          base = 16;
          m_tok.text += c;
          ++m_pos;
        }
        while (m_pos < m_src.size()) {
          int d = base == 16 ? HexValue(m_src[m_pos]) : IsDigit(m_src[m_pos]) ? m_src[m_pos] - '0' : -1;
          if (d < 0) break;
          // Stops growing once it has passed the limit. The largest value multiplied is
          // kMaxNumber, and sixteen times that fits easily in 64 bits, so a long row of digits
          // can't overflow.
          m_tok.number = m_tok.number > kMaxNumber ? m_tok.number : m_tok.number * base + d;
          // Calculated apart from number because that one stops growing. Cutting to 8 bits at each
          // digit keeps the remainder exact: 300 goes 3, 30, 44, which is 300 modulo 256.
          m_tok.low_byte = static_cast<unsigned char>(m_tok.low_byte * base + d);
          m_tok.text += m_src[m_pos++];
        }
        if (m_tok.number > kMaxNumber) m_tok.number = kMaxNumber;
        return;
      }
      if (c == '(' || c == ')' || c == '+' || c == '-') {
        m_tok.type = TokenType::kOperator;
        m_tok.text = c;
        ++m_pos;
        return;
      }
      if (c == '.') {
        m_tok.type = TokenType::kRange;
        if (m_pos + 1 >= m_src.size() || m_src[m_pos + 1] != '.') {
          m_tok.text = ".";
          Fail(Text(Msg::kExpectingRange));
        }
        m_tok.text = "..";
        m_pos += 2;
        return;
      }
      if (c == '<') {
        size_t end = m_src.find('>', m_pos + 1);
        m_tok.type = TokenType::kCharacterClass;
        if (end == std::string_view::npos) {
          m_tok.text = m_src.substr(m_pos + 1);
          Fail(Text(Msg::kUnexpectedEnd));
        }
        m_tok.text = m_src.substr(m_pos + 1, end - m_pos - 1);
        m_pos = end + 1;
        return;
      }
      if (IsLetter(c)) {
        size_t start = m_pos;
        while (m_pos < m_src.size() && (IsLetter(m_src[m_pos]) || IsDigit(m_src[m_pos]))) ++m_pos;
        m_tok.type = TokenType::kKeyword;
        m_tok.text = m_src.substr(start, m_pos - start);
        m_tok.keyword = FindEasyPatternKeyword(m_tok.text);
        // The word already includes its digits, so "group12" is one token; whether the digits are
        // valid is checked in GroupReference.
        if (!m_tok.keyword && !StartsWithNoCase(m_tok.text, "group"))
          Fail(Text(Msg::kNotValidKeyword, m_tok.text));
        return;
      }
      if (c == ']') {
        m_tok.type = TokenType::kEnd;
        m_tok.text = "]";
        ++m_pos;
        return;
      }
      ++m_pos;
    }
  }

  // Items up to `closer` ("]" or ")"), whose opening has been read; "or" separates alternatives.
  std::string Expression(char closer) {
    DepthGuard guard(*this);
    std::vector<std::string> alternatives(1);
    for (;;) {
      Next();
      if (m_tok.type == TokenType::kNone)
        Fail(Text(closer == ']' ? Msg::kExpectingBracket : Msg::kUnmatchedParen));
      // Just the matching closer ends the loop. The other one, such as a "]" inside parentheses,
      // falls through to ParsePrimary, which reports the closer that was expected.
      if (closer == ']' ? m_tok.type == TokenType::kEnd : IsOp(')')) break;
      if (IsWord("or")) {
        alternatives.emplace_back();
        continue;
      }
      Item item = ParseItem(closer);
      alternatives.back() += item.is_class ? EmitClass(item.cls) : item.text;
    }
    if (alternatives.size() == 1)
      return alternatives[0].empty() ? std::string() : "(?:" + alternatives[0] + ")";
    std::string out = "(?:";
    for (size_t i = 0; i < alternatives.size(); ++i) {
      if (i > 0) out += '|';
      // An empty alternative is kept and matches empty text: "[or 'ab']" gives "(?:|(?:ab))".
      if (!alternatives[i].empty()) out += "(?:" + alternatives[i] + ")";
    }
    return out + ")";
  }

  // One item starting at m_tok, with its count if it has one.
  Item ParseItem(char closer) {
    DepthGuard guard(*this);
    if (IsCountStart()) return ParseCountedItem(closer);
    Item item = ParsePrimary(closer);
    // Merging takes place at the level of the item, so "or" between classes binds more tightly
    // than sequence: "digit letter or space" is a digit followed by one character that is a letter
    // or a space.
    if (item.is_class) MergeJoinedClasses(item.cls, closer);
    return item;
  }

  Item ParseCountedItem(char closer) {
    bool modified = false, lazy = false;
    if (IsAnyOf({"shortest", "longest"})) {
      modified = true;
      lazy = IsWord("shortest");
      Next();
    }
    // Kept for the message below, because by then m_tok has moved on to the token after the count.
    std::string count_word = m_tok.text;
    std::string suffix;
    if (!ReadCount(suffix)) Fail(Text(Msg::kInvalidQuantifier, m_tok.text));
    Next();
    // Checked here so that a count with nothing to repeat is reported by name; ParseItem would
    // complain about the bracket instead.
    if (m_tok.type == TokenType::kNone || m_tok.type == TokenType::kEnd || IsOp(')') || IsWord("or"))
      Fail(Text(Msg::kInvalidQuantifier, count_word));
    // Calls ParseItem, not ParsePrimary, so the count covers a merged class, "1+ digit or letter"
    // giving "[[:digit:][:alpha:]]+", and counts may be nested.
    Item target = ParseItem(closer);
    if (lazy) suffix += '?';
    std::string out = Counted(target, suffix);
    return TextItem(modified ? "(?:" + out + ")" : out);
  }

  // The count at m_tok as a regex suffix; false when m_tok is not a count.
  bool ReadCount(std::string& suffix) {
    if (m_tok.type == TokenType::kDigit) {
      uint64_t n = m_tok.number;
      State after_number = Save();
      Next();
      if (IsOp('+')) {
        suffix = RepeatSuffix(n);
      } else if (IsOp('-') || m_tok.type == TokenType::kRange || IsWord("to")) {
        Next();
        if (m_tok.type != TokenType::kDigit)
          Fail(Text(Msg::kExpectingTo, std::to_string(n)));
        if (m_tok.number < n) Fail(Text(Msg::kRangeOrder));
        suffix = "{" + std::to_string(n) + "," + std::to_string(m_tok.number) + "}";
      } else if (IsWord("or")) {
        Next();
        if (!IsWord("more")) Fail(Text(Msg::kExpectingOrMore));
        suffix = RepeatSuffix(n);
      } else {
        // The token after a plain number is already part of the item to repeat: in "3 digit" the
        // word "digit" has to be read again.
        Restore(std::move(after_number));
        suffix = "{" + std::to_string(n) + "}";
      }
      return true;
    }
    if (IsAnyOf({"optional", "zeroorone"})) suffix = "?";
    else if (IsWord("zeroormore")) suffix = "*";
    else if (IsWord("oneormore")) suffix = "+";
    else if (IsAnyOf({"twoormore", "many"})) suffix = "{2,}";
    else return false;
    return true;
  }

  // Joins "class or class ..." into one class while the classes agree in sign.
  void MergeJoinedClasses(CharClass& cls, char closer) {
    for (;;) {
      State before = Save();
      Next();
      if (!IsWord("or")) {
        Restore(std::move(before));
        return;
      }
      Next();
      if (!StartsClassOperand()) {
        // Gives back the "or" as well, so that Expression sees it and starts a new alternative.
        Restore(std::move(before));
        return;
      }
      Item other = ParsePrimary(closer);
      // Classes of opposite sign can't share one pair of brackets, so "not digit or letter" stays
      // an alternation. The sign doesn't matter when one side is any character, since the result
      // is then any character too. An ascii() or ebcdic() of several bytes is text and is parsed
      // again as an alternative.
      if (!other.is_class || (!cls.any && !other.cls.any && cls.negated != other.cls.negated)) {
        Restore(std::move(before));
        return;
      }
      if (cls.any || other.cls.any) cls = CharClass{true, false, {}};
      else cls.content += other.cls.content;
    }
  }

  // An item without count at m_tok.
  Item ParsePrimary(char closer) {
    switch (m_tok.type) {
      case TokenType::kCharacterClass:
        return ClassItem(CharClass{false, false, ClassEscape(m_tok.text)});
      case TokenType::kLiteral: {
        std::string out;
        AppendLiteral(out, m_tok.text);
        return TextItem(out);
      }
      case TokenType::kKeyword:
        return ParseKeyword(closer);
      case TokenType::kOperator:
        if (IsOp('(')) return ParseGroup();
        break;
      default:
        break;
    }
    Fail(Text(closer == ']' ? Msg::kExpectingBracket : Msg::kUnmatchedParen));
  }

  Item ParseKeyword(char closer) {
    // Must come first: a "group..." word has no table row, and the lines below dereference the
    // pointer.
    if (!m_tok.keyword) return TextItem(GroupReference());
    const EasyPatternKeyword& kw = *m_tok.keyword;
    if (kw.sub_type == 0) return ClassItem(TableClass(kw.reg_expr));
    if (IsNegationWord()) return ParseNegation(closer);
    if (IsWord("capture")) return ParseCapture();
    // Lookarounds test the neighbouring text without consuming it: "mustEndWith('x')" gives
    // "(?=(?:x))". The names must match the spelling in the table.
    static const std::pair<std::string_view, std::string_view> kAssertions[] = {
        {"mustBeginWith", "(?<="},    {"mustStartWith", "(?<="},
        {"mustNotBeginWith", "(?<!"}, {"mustNotStartWith", "(?<!"},
        {"mustEndWith", "(?="},       {"mustNotEndWith", "(?!"},
    };
    for (const auto& [name, open] : kAssertions) {
      if (IsWord(name)) {
        ExpectOpenParen(Msg::kMustBeFollowedBy);
        return TextItem(std::string(open) + Expression(')') + ")");
      }
    }
    if (IsAnyOf({"ascii", "asc"})) return ParseAscii();
    if (IsWord("ebcdic")) return ParseEbcdic();
    return TextItem(std::string(kw.reg_expr));
  }

  // Reads "(" after the keyword at m_tok, or reports the keyword with `message`.
  void ExpectOpenParen(Msg message) {
    // Copied before Next overwrites m_tok, so that the message names the keyword and not the token
    // found in place of "(".
    std::string word = m_tok.text;
    Next();
    if (!IsOp('(')) Fail(Text(message, word));
  }

  Item ParseNegation(char closer) {
    Next();
    if (IsAnyCharWord()) Fail(Text(Msg::kNotCharNoSense));
    // A second negation is refused here, which also keeps this method from calling itself through
    // ParsePrimary.
    if (!StartsClassOperand() || IsNegationWord()) Fail(Text(Msg::kExpectingClassAfterNot));
    Item inner = ParsePrimary(closer);
    if (!inner.is_class) Fail(Text(Msg::kExpectingClassAfterNot));
    // Flips the sign instead of setting it, because a table class may be negated already: "not
    // wordchar" becomes the plain class of its delimiters.
    inner.cls.negated = !inner.cls.negated;
    return inner;
  }

  // "(" expression ")", capturing when a number follows the ")" directly.
  Item ParseGroup() {
    std::string inner = Expression(')');
    // Looks at the raw character, since Next would skip blanks: "(digit)1" captures, while in
    // "(digit) 1 letter" the 1 is the count of the next item.
    if (m_pos < m_src.size() && IsDigit(m_src[m_pos])) {
      Next();  // the group's number only marks it as capturing
      return TextItem("(" + inner + ")");
    }
    return TextItem("(?:" + inner + ")");
  }

  Item ParseCapture() {
    ExpectOpenParen(Msg::kMustBeFollowedBy);
    std::string inner = Expression(')');
    State after = Save();
    Next();
    // Without "as" the group is captured by number only, and the token just read is handed back to
    // the caller.
    if (!IsWord("as")) {
      Restore(std::move(after));
      return TextItem("(" + inner + ")");
    }
    Next();
    // The name becomes part of the expression: only names the library accepts may pass.
    if (m_tok.type != TokenType::kLiteral || !ValidGroupName(m_tok.text))
      Fail(Text(Msg::kExpectingCaptureAs));
    return TextItem("(?P<" + m_tok.text + ">" + inner + ")");
  }

  // "group" + digits: a back-reference. Always by number in braces from 10 on, so that it is
  // never read as an octal character code.
  std::string GroupReference() {
    std::string_view word = m_tok.text;
    // Next lets a word without a table row through only if it begins with "group", so there are at
    // least five characters to cut. Leading zeros are dropped below: "group007" gives "\7", and
    // "group0" has no digits left and is refused.
    std::string_view digits = word.substr(5);
    bool ok = !digits.empty();
    for (char c : digits) ok = ok && IsDigit(c);
    while (ok && !digits.empty() && digits[0] == '0') digits.remove_prefix(1);
    if (!ok || digits.empty())
      throw TranslationError{Text(Msg::kInvalidGroupName, word)};
    if (digits.size() == 1) return "\\" + std::string(digits);
    return "\\g{" + std::string(digits) + "}";
  }

  // One byte: a class; several: a sequence.
  static Item ByteItem(const std::vector<unsigned char>& bytes) {
    std::string seq;
    for (unsigned char b : bytes) seq += HexEscape(b);
    // As a class, a single byte can still be negated or merged with others. An empty list gives
    // empty text.
    if (bytes.size() == 1) return ClassItem(CharClass{false, false, seq});
    return TextItem(seq);
  }

  Item ParseAscii() {
    std::string word = m_tok.text;
    ExpectOpenParen(Msg::kMustBeFollowedBy);
    std::vector<unsigned char> bytes;
    for (;;) {
      Next();
      if (IsOp(')')) break;
      if (m_tok.type != TokenType::kDigit) Fail(Text(Msg::kMustBeFollowedBy, word));
      // Commas are skipped by Next, so "ascii(13, 10)" and "ascii(13 10)" both give "\x0D\x0A".
      bytes.push_back(m_tok.low_byte);
    }
    return ByteItem(bytes);
  }

  Item ParseEbcdic() {
    std::string word = m_tok.text;
    ExpectOpenParen(Msg::kMustBeFollowedByString);
    std::vector<unsigned char> bytes;
    for (;;) {
      Next();
      if (IsOp(')')) break;
      if (!m_tok.quoted) Fail(Text(Msg::kMustBeFollowedByString, word));
      AppendEbcdicBytes(m_tok.text, bytes);
    }
    return ByteItem(bytes);
  }

  // The string's characters, after its escapes, through the EBCDIC table.
  void AppendEbcdicBytes(std::string_view s, std::vector<unsigned char>& out) {
    auto ansi = [&](size_t i, size_t& len) -> unsigned char {
      uint32_t cp;
      len = CodePointAt(s, i, cp);
      // A byte that isn't valid UTF-8 is taken as a Windows-1252 byte as it is. Sending it through
      // AnsiByte could fail, as the values from 0x80 to 0x9F are looked up there as code points.
      std::optional<unsigned char> b = len == 1 && cp >= 0x80 && cp == static_cast<unsigned char>(s[i])
                                           ? std::optional<unsigned char>(static_cast<unsigned char>(cp))
                                           : AnsiByte(cp);
      if (!b) Fail(Text(Msg::kNoEbcdicCode, s.substr(i, len)));
      return *b;
    };
    size_t i = 0;
    while (i < s.size()) {
      size_t len = 1;
      unsigned char byte;
      // A backslash at the very end has nothing to escape and is converted as an ordinary
      // character.
      if (s[i] == '\\' && i + 1 < s.size()) {
        char e = s[i + 1];
        i += 2;
        switch (e) {
          case 'a': byte = 7; break;
          case 'b': byte = 8; break;
          case 'e': byte = 27; break;
          case 'f': byte = 12; break;
          case 'n': byte = 10; break;
          case 'r': byte = 13; break;
          case 't': byte = 9; break;
          case 'v': byte = 11; break;
          case 'c':
            if (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) {
              char x = s[i++];
              if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
              // Upper case first, so both cases give the same control code: "\ca" and "\cA" are
              // 0x41 ^ 0x40, which is 1.
              byte = static_cast<unsigned char>(x ^ 0x40);
            } else {
              byte = 'c';
            }
            break;
          case 'x': {
            int value = 0;
            for (int k = 0; k < 2; ++k) {
              int h = i < s.size() ? HexValue(s[i]) : -1;
              if (h < 0) {
                uint32_t cp;
                // Takes the whole code point, so that the message doesn't contain half a UTF-8
                // character; it is empty when the string ends too early.
                std::string bad = i < s.size() ? std::string(s.substr(i, CodePointAt(s, i, cp))) : "";
                Fail(Text(Msg::kInvalidHexDigit, bad));
              }
              value = value * 16 + h;
              ++i;
            }
            byte = static_cast<unsigned char>(value);
            break;
          }
          default:
            // The index already stands one byte past the start of the escaped character, hence i -
            // 1 here and len - 1 below.
            byte = ansi(i - 1, len);
            i += len - 1;
            break;
        }
      } else {
        byte = ansi(i, len);
        i += len;
      }
      out.push_back(AsciiToEbcdic(byte));
    }
  }

  std::string_view m_src;
  size_t m_pos = 0;
  Token m_tok;
  int m_depth = 0;
};

}  // namespace

// Exactly one of regex and error is filled from the result and the other is cleared; an empty
// pattern succeeds with an empty expression. True means that the translation worked, not that the
// library will compile it: an oversized count is passed on as it is.
bool TranslateEasyPattern(std::string_view pattern, std::string& regex, std::string& error) {
  try {
    regex = Translator(pattern).Translate();
    error.clear();
    return true;
  } catch (const TranslationError& e) {
    regex.clear();
    error = e.message;
    return false;
  }
}

}  // namespace tw
