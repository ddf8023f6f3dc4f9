// Reads form text into a FormObject tree: a small recursive-descent reader with bounded depth.
#include "commands/dialogs/form_text.h"

#include <array>
#include <cstdint>
#include <utility>

#include "interp/text.h"

namespace tw::dialogs {

using platform::FormObject;
using platform::FormProperty;
using platform::FormValue;

std::string FormTextError::Describe() const {
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

namespace {

// These tests cover ASCII only and do not depend on the locale, so an accented letter is no part
// of a name and is accepted only inside a quoted string.
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Thrown inside the reader only; ReadFormText turns it into the result's error.
struct Stop {
  // A byte offset; line and column are worked out from it only once reading has failed.
  size_t offset;
  std::string message;
};

// Keeps one cursor over the text. Each reading method starts at its construct, leaves the cursor
// just behind it and reports trouble by throwing Stop, so none returns a status. The text and the
// limits are only referred to and must outlive the reader.
class Reader {
 public:
  Reader(std::string_view text, const FormTextLimits& limits) : m_text(text), m_limits(limits) {}

  // Reads the outer clause into `root`, filling it as it goes so a failure keeps what was read.
  void ReadRoot(FormObject& root) {
    SkipBlanks();
    std::string word = PeekWord();
    if (!IsClauseWord(word)) Fail(m_pos, "'object' expected");
    // Reading ends with the outer clause's end word; text after it is not looked at and causes no
    // error.
    ReadObject(root, 0);
  }

  size_t pos() const { return m_pos; }

  // Being noreturn, it lets callers go on without a branch for the failed case.
  [[noreturn]] static void Fail(size_t offset, std::string message) { throw Stop{offset, std::move(message)}; }

 private:
  static bool IsClauseWord(std::string_view w) {
    return EqualsNoCase(w, "object") || EqualsNoCase(w, "inherited") || EqualsNoCase(w, "inline");
  }

  bool AtEnd() const { return m_pos >= m_text.size(); }
  // Past the end it gives a zero character, so looking ahead needs no bounds check. A zero byte in
  // the text looks the same, which is why loops ask AtEnd to recognise the real end.
  char Peek(size_t ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0'; }

  void SkipBlanks() {
    while (!AtEnd()) {
      char c = m_text[m_pos];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') ++m_pos;
      else break;
    }
  }

  // The identifier at the cursor without consuming it ("" when none).
  std::string PeekWord() const {
    size_t p = m_pos;
    if (p >= m_text.size() || !IsIdentStart(m_text[p])) return std::string();
    while (p < m_text.size() && IsIdentChar(m_text[p])) ++p;
    return std::string(m_text.substr(m_pos, p - m_pos));
  }

  // `what` goes into the error message, as in "class name expected".
  std::string ReadWord(const char* what) {
    SkipBlanks();
    std::string w = PeekWord();
    if (w.empty()) Fail(m_pos, std::string(what) + " expected");
    m_pos += w.size();
    return w;
  }

  // A dotted name: Word(.Word)*.
  std::string ReadDotted(const char* what) {
    std::string name = ReadWord(what);
    // A dot is taken only with a name directly behind it: "Font.Name" is one name, while "Font.
    // Name" stops after "Font".
    while (Peek() == '.' && IsIdentStart(Peek(1))) {
      ++m_pos;
      name += '.';
      name += ReadWord(what);
    }
    return name;
  }

  void Expect(char c) {
    SkipBlanks();
    if (Peek() != c) Fail(m_pos, std::string("'") + c + "' expected");
    ++m_pos;
  }

  // One budget covers the whole text: objects, properties, list items, set members and collection
  // items all draw on it. Callers count before they store, so the tree cannot grow past the limit.
  void Count() {
    if (++m_values > m_limits.maxValues) Fail(m_pos, "too many objects and values");
  }

  // Objects and values share this depth, which starts at 0 and grows by one for each nested level,
  // so at most maxDepth levels are entered. It bounds the recursion, and with it the stack that
  // deeply nested text can use.
  void Enter(int depth) const {
    if (depth >= m_limits.maxDepth) Fail(m_pos, "nested too deeply");
  }

  // Looks past blanks: is the next word a clause word used as one (not a property name)?
  bool AtClause() {
    SkipBlanks();
    std::string w = PeekWord();
    if (!IsClauseWord(w)) return false;
    // A clause word may also be a property's name. What follows it decides: "inline Box1: TPanel"
    // opens a clause, "Inline = True" is a property.
    size_t p = m_pos + w.size();
    while (p < m_text.size() && (m_text[p] == ' ' || m_text[p] == '\t')) ++p;
    return p >= m_text.size() || (m_text[p] != '=' && m_text[p] != '.');
  }

  bool AtEndWord() {
    SkipBlanks();
    std::string w = PeekWord();
    if (!EqualsNoCase(w, "end")) return false;
    // The same test for "end", so "End = 5" is read as a property. The cursor stays on the word,
    // and callers step over it themselves.
    size_t p = m_pos + w.size();
    while (p < m_text.size() && (m_text[p] == ' ' || m_text[p] == '\t')) ++p;
    return p >= m_text.size() || (m_text[p] != '=' && m_text[p] != '.');
  }

  void ReadObject(FormObject& obj, int depth) {
    Enter(depth);
    Count();
    ReadWord("'object'");  // the clause word, checked by the caller
    std::string first = ReadWord("object name or class");
    SkipBlanks();
    // Without a colon the single word is the class: "object Edit1: TEdit" has a name, "object
    // TEdit" has none.
    if (Peek() == ':') {
      ++m_pos;
      obj.name = std::move(first);
      obj.className = ReadWord("class name");
    } else {
      obj.className = std::move(first);
    }
    SkipBlanks();
    if (Peek() == '[') {  // an inherited clause's position among its siblings
      ++m_pos;
      SkipBlanks();
      // The number is checked but not kept; children stay in the order of the text.
      if (!IsDigit(Peek())) Fail(m_pos, "number expected");
      while (IsDigit(Peek())) ++m_pos;
      Expect(']');
    }
    while (true) {
      if (AtEnd()) Fail(m_pos, "'end' expected");
      // Properties come first. Once a nested clause begins, the loop below accepts only further
      // clauses or the end word.
      if (AtEndWord() || AtClause()) break;
      FormProperty prop;
      prop.name = ReadDotted("property name");
      Expect('=');
      Count();
      // Stored before its value is read, so a failure leaves the property in the tree with
      // whatever was read. The reference passed on stays valid because nested reads do not add to
      // this object's own property list.
      obj.properties.push_back(std::move(prop));
      ReadValue(obj.properties.back().value, depth + 1);
    }
    while (!AtEndWord()) {
      if (AtEnd()) Fail(m_pos, "'end' expected");
      if (!AtClause()) Fail(m_pos, "'end' or 'object' expected");
      // Added to the tree first for the same reason: a failure inside the child keeps the part
      // already read.
      obj.children.emplace_back();
      ReadObject(obj.children.back(), depth + 1);
    }
    // The length of "end", on which AtEndWord left the cursor.
    m_pos += 3;
  }

  void ReadValue(FormValue& v, int depth) {
    Enter(depth);
    SkipBlanks();
    // The first character decides the kind of value. A sign counts as the start of a number only
    // when a digit or '$' follows it.
    char c = Peek();
    if (c == '\'' || c == '#') {
      v.kind = FormValue::Kind::String;
      ReadString(v.text);
    } else if (IsDigit(c) || ((c == '-' || c == '+') && (IsDigit(Peek(1)) || Peek(1) == '$')) || c == '$') {
      v.kind = FormValue::Kind::Number;
      v.text = ReadNumber();
    } else if (IsIdentStart(c)) {
      v.kind = FormValue::Kind::Identifier;
      // Words such as True or a dotted constant are kept as text, without being interpreted.
      v.text = ReadDotted("value");
    } else if (c == '[') {
      v.kind = FormValue::Kind::Set;
      ReadSet(v, depth);
    } else if (c == '(') {
      v.kind = FormValue::Kind::List;
      ++m_pos;
      // Items are separated by blanks alone, so (1 'a') holds two. Each may be a list itself, one
      // level deeper.
      while (true) {
        SkipBlanks();
        if (Peek() == ')') break;
        if (AtEnd()) Fail(m_pos, "')' expected");
        Count();
        v.items.emplace_back();
        ReadValue(v.items.back(), depth + 1);
      }
      ++m_pos;
    } else if (c == '{') {
      v.kind = FormValue::Kind::Binary;
      ReadBinary(v.text);
    } else if (c == '<') {
      v.kind = FormValue::Kind::Collection;
      ReadCollection(v, depth);
    } else if (AtEnd()) {
      Fail(m_pos, "value expected");
    } else {
      Fail(m_pos, "value expected");
    }
  }

  // 'quoted' parts and #code characters joined without blanks; "+" joins across blanks and lines.
  void ReadString(std::string& out) {
    // The outer loop handles parts joined by '+', the inner one pieces that touch:
    // 'It''s'#13#10'ok' gives It's, a line break and ok.
    while (true) {
      bool any = false;
      while (true) {
        char c = Peek();
        if (c == '\'') {
          size_t start = m_pos;
          ++m_pos;
          while (true) {
            // A quoted piece cannot run over a line end. The error points to the opening quote,
            // where the mistake is easier to find than at the end of the line.
            if (AtEnd() || Peek() == '\r' || Peek() == '\n') Fail(start, "unterminated string");
            if (Peek() == '\'') {
              if (Peek(1) == '\'') {
                out += '\'';
                m_pos += 2;
                continue;
              }
              ++m_pos;
              break;
            }
            out += m_text[m_pos++];
          }
          any = true;
        } else if (c == '#') {
          size_t start = m_pos;
          ++m_pos;
          uint32_t code = 0;
          bool digits = false;
          if (Peek() == '$') {
            ++m_pos;
            while (IsHexDigit(Peek())) {
              char h = m_text[m_pos++];
              // Setting bit 0x20 turns an upper-case letter into lower case, so 'F' and 'f' both
              // give 15; #$41 adds up to 4 * 16 + 1 = 65, the letter A.
              code = code * 16 + static_cast<uint32_t>(IsDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
              digits = true;
              // Tested after every digit, so a long row of digits stops here before the 32-bit
              // value could overflow.
              if (code > 0x10FFFF) Fail(start, "character code out of range");
            }
          } else {
            while (IsDigit(Peek())) {
              code = code * 10 + static_cast<uint32_t>(m_text[m_pos++] - '0');
              digits = true;
              if (code > 0x10FFFF) Fail(start, "character code out of range");
            }
          }
          if (!digits) Fail(start, "character code expected");
          // Surrogates have no UTF-8 form, so #$D83D stops the reading even when its other half
          // follows.
          if (code >= 0xD800 && code <= 0xDFFF) Fail(start, "character code out of range");
          AppendUtf8(out, code);
          any = true;
        } else {
          break;
        }
      }
      if (!any) Fail(m_pos, "string expected");
      // Blanks belong to the string only if a '+' follows; otherwise the cursor returns to just
      // behind the last piece.
      size_t save = m_pos;
      SkipBlanks();
      if (Peek() != '+') {
        m_pos = save;
        return;
      }
      ++m_pos;
      SkipBlanks();
      if (Peek() != '\'' && Peek() != '#') Fail(m_pos, "string expected after '+'");
    }
  }

  // Whole, decimal and hexadecimal numbers, kept as written.
  std::string ReadNumber() {
    size_t start = m_pos;
    if (Peek() == '-' || Peek() == '+') ++m_pos;
    if (Peek() == '$') {
      ++m_pos;
      if (!IsHexDigit(Peek())) Fail(m_pos, "hexadecimal digit expected");
      while (IsHexDigit(Peek())) ++m_pos;
    } else {
      while (IsDigit(Peek())) ++m_pos;
      // The dot is part of the number only when a digit follows it.
      if (Peek() == '.' && IsDigit(Peek(1))) {
        ++m_pos;
        while (IsDigit(Peek())) ++m_pos;
      }
      if ((Peek() == 'e' || Peek() == 'E') &&
          (IsDigit(Peek(1)) || ((Peek(1) == '-' || Peek(1) == '+') && IsDigit(Peek(2))))) {
        // Steps over the 'e' and the sign or first digit already checked above; the loop takes the
        // remaining digits, as in 1.5e-3.
        m_pos += 2;
        while (IsDigit(Peek())) ++m_pos;
      }
      // A type mark after a decimal number (single, currency, date).
      char s = static_cast<char>(Peek() | 0x20);
      // The mark counts only when the word ends there, and it stays in the text: "12.5d" is kept
      // as written.
      if ((s == 's' || s == 'c' || s == 'd') && !IsIdentChar(Peek(1))) ++m_pos;
    }
    // Rejects "12abc" here instead of reading it as a number followed by a name.
    if (IsIdentChar(Peek())) Fail(m_pos, "bad number");
    return std::string(m_text.substr(start, m_pos - start));
  }

  void ReadSet(FormValue& v, int depth) {
    ++m_pos;
    SkipBlanks();
    // The empty set is settled here so that the loop can demand a member after each comma: [a,] is
    // an error.
    if (Peek() == ']') {
      ++m_pos;
      return;
    }
    while (true) {
      SkipBlanks();
      FormValue member;
      // Members are plain words or numbers; neither strings nor nested values are accepted, which
      // lets WriteValue print a member from its text alone.
      if (IsIdentStart(Peek())) {
        member.kind = FormValue::Kind::Identifier;
        member.text = ReadWord("set member");
      } else if (IsDigit(Peek()) || Peek() == '-' || Peek() == '$') {
        member.kind = FormValue::Kind::Number;
        member.text = ReadNumber();
      } else {
        Fail(m_pos, "set member expected");
      }
      Count();
      v.items.push_back(std::move(member));
      SkipBlanks();
      if (Peek() == ',') {
        ++m_pos;
        continue;
      }
      if (Peek() == ']') {
        ++m_pos;
        return;
      }
      Fail(m_pos, "',' or ']' expected");
    }
  }

  void ReadBinary(std::string& out) {
    size_t start = m_pos;
    ++m_pos;
    while (true) {
      // Blanks and line breaks between digits are dropped and the digits stay text: "{41 42}"
      // becomes 4142.
      SkipBlanks();
      char c = Peek();
      if (c == '}') {
        ++m_pos;
        break;
      }
      if (AtEnd()) Fail(start, "'}' expected");
      if (!IsHexDigit(c)) Fail(m_pos, "hexadecimal digit expected");
      out += c;
      ++m_pos;
    }
    // Two digits make a byte. The cursor is already past the brace, so one back points to it.
    if (out.size() % 2 != 0) Fail(m_pos - 1, "odd number of hexadecimal digits");
  }

  void ReadCollection(FormValue& v, int depth) {
    ++m_pos;
    while (true) {
      SkipBlanks();
      if (Peek() == '>') {
        ++m_pos;
        return;
      }
      if (AtEnd()) Fail(m_pos, "'>' expected");
      std::string w = PeekWord();
      if (!EqualsNoCase(w, "item")) Fail(m_pos, "'item' expected");
      m_pos += w.size();
      SkipBlanks();
      if (Peek() == '[') {  // the item's position, as an inherited clause has one
        ++m_pos;
        SkipBlanks();
        if (!IsDigit(Peek())) Fail(m_pos, "number expected");
        while (IsDigit(Peek())) ++m_pos;
        Expect(']');
      }
      Count();
      v.collection.emplace_back();
      // Stays valid while the item is read, since nested reads write into its properties and do
      // not add to this collection. An item has no name or class, only its properties in order.
      std::vector<FormProperty>& props = v.collection.back();
      while (!AtEndWord()) {
        if (AtEnd()) Fail(m_pos, "'end' expected");
        FormProperty prop;
        prop.name = ReadDotted("property name");
        Expect('=');
        Count();
        props.push_back(std::move(prop));
        ReadValue(props.back().value, depth + 1);
      }
      m_pos += 3;
    }
  }

  std::string_view m_text;
  const FormTextLimits& m_limits;
  size_t m_pos = 0;
  // Grows over the whole reading and is not lowered when a clause ends.
  size_t m_values = 0;
};

FormTextError ErrorAt(std::string_view text, size_t offset, std::string message) {
  FormTextError err;
  err.line = 1;
  size_t lineStart = 0;
  // A failure at the end of the text has an offset equal to its size, which is still a valid
  // position here.
  offset = std::min(offset, text.size());
  for (size_t i = 0; i < offset; ++i)
    if (text[i] == '\n') {
      ++err.line;
      lineStart = i + 1;
    }
  err.column = offset - lineStart + 1;
  err.message = std::move(message);
  return err;
}

// The size has to match the number of names: with fewer names than 17 the rest would be empty
// entries, and an empty class name would pass as a dialog class.
constexpr std::array<std::string_view, 17> kDialogClasses = {
    "TLabel", "TEdit", "tVRMemo", "tVRButton", "TCheckBox", "tVRListBox", "tVRComboBox", "tVRImage", "tVRRadioGroup",
    "TProgressBar", "TPageControl", "TTabSheet", "TPanel", "TSplitter", "TStatusBar", "tVRMainMenu", "tVRMenuItem"};

}  // namespace

FormTextResult ReadFormText(std::string_view text, const FormTextLimits& limits) {
  FormTextResult result;
  if (text.size() > limits.maxBytes) {
    result.ok = false;
    result.error = ErrorAt(text, 0, "form text longer than " + std::to_string(limits.maxBytes) + " bytes");
    return result;
  }
  Reader reader(text, limits);
  try {
    // The root is filled in place, so after a Stop the result carries both the error and the
    // objects read up to it.
    reader.ReadRoot(result.root);
  } catch (const Stop& stop) {
    result.ok = false;
    result.error = ErrorAt(text, stop.offset, stop.message);
  }
  return result;
}

// Ignores case, so "tlabel" and "TLabel" are the same class here.
bool IsDialogFormClass(std::string_view className) {
  for (std::string_view c : kDialogClasses)
    if (EqualsNoCase(c, className)) return true;
  return false;
}

const FormObject* FindUnknownFormClass(const FormObject& root) {
  // An explicit stack: the tree may be as deep as the reader's limit allows.
  std::vector<const FormObject*> stack;
  // The root's own class is not tested. Children are pushed last to first so that they are popped
  // in the order of the text, which makes the result the first unknown object in reading order. It
  // points into the given tree.
  for (auto it = root.children.rbegin(); it != root.children.rend(); ++it) stack.push_back(&*it);
  while (!stack.empty()) {
    const FormObject* o = stack.back();
    stack.pop_back();
    if (!IsDialogFormClass(o->className)) return o;
    for (auto it = o->children.rbegin(); it != o->children.rend(); ++it) stack.push_back(&*it);
  }
  return nullptr;
}

}  // namespace tw::dialogs

namespace tw::dialogs {

namespace {

// Declared ahead because values and property lists write each other: a collection holds
// properties, and each of them a value.
void WriteValue(std::string& out, const FormValue& v, const std::string& indent);

void WriteProperties(std::string& out, const std::vector<FormProperty>& props, const std::string& indent) {
  for (const FormProperty& p : props) {
    out += indent + p.name + " = ";
    WriteValue(out, p.value, indent);
    out += "\r\n";
  }
}

// Produces the notation ReadString takes in: a, line feed, b becomes 'a'#10'b'.
void WriteString(std::string& out, const std::string& s) {
  if (s.empty()) {
    out += "''";
    return;
  }
  bool quoted = false;
  for (char c : s) {
    // As a plain char, a UTF-8 byte above 0x7F could be negative and pass for a control character;
    // unsigned, it is copied inside the quotes.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      if (quoted) out += '\'';
      quoted = false;
      out += '#' + std::to_string(u);
      continue;
    }
    if (!quoted) out += '\'';
    quoted = true;
    // A quote inside the text is doubled, which the reader turns back into one.
    if (c == '\'') out += '\'';
    out += c;
  }
  if (quoted) out += '\'';
}

void WriteValue(std::string& out, const FormValue& v, const std::string& indent) {
  switch (v.kind) {
    case FormValue::Kind::Number:
    case FormValue::Kind::Identifier:
      out += v.text;
      break;
    case FormValue::Kind::String:
      WriteString(out, v.text);
      break;
    case FormValue::Kind::Binary:
      out += '{' + v.text + '}';
      break;
    case FormValue::Kind::Set:
      out += '[';
      for (size_t i = 0; i < v.items.size(); ++i) out += (i ? ", " : "") + v.items[i].text;
      out += ']';
      break;
    case FormValue::Kind::List:
      out += '(';
      for (const FormValue& item : v.items) {
        out += ' ';
        WriteValue(out, item, indent + "  ");
      }
      out += ')';
      break;
    case FormValue::Kind::Collection:
      out += "<";
      for (const auto& item : v.collection) {
        // Items are set two blanks deeper than the property and their own properties four; an
        // empty collection comes out as "<>".
        out += "\r\n" + indent + "  item\r\n";
        WriteProperties(out, item, indent + "    ");
        out += indent + "  end";
      }
      out += '>';
      break;
  }
}

void WriteObject(std::string& out, const FormObject& o, const std::string& indent) {
  // The word is "object" for each clause, since the tree does not record whether the text said
  // inherited or inline. Properties go before children, the order ReadObject requires.
  out += indent + "object ";
  if (!o.name.empty()) out += o.name + ": ";
  out += o.className + "\r\n";
  WriteProperties(out, o.properties, indent + "  ");
  for (const FormObject& c : o.children) WriteObject(out, c, indent + "  ");
  out += indent + "end\r\n";
}

bool SameValue(const FormValue& a, const FormValue& b);

bool SameProperties(const std::vector<FormProperty>& a, const std::vector<FormProperty>& b) {
  if (a.size() != b.size()) return false;
  // Compared position by position, so the same properties in another order count as different.
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || !SameValue(a[i].value, b[i].value)) return false;
  return true;
}

bool SameValue(const FormValue& a, const FormValue& b) {
  // Numbers are compared as written: "10" and "$A" differ. Sizes are checked first so that the
  // loops below can index both sides.
  if (a.kind != b.kind || a.text != b.text || a.items.size() != b.items.size() ||
      a.collection.size() != b.collection.size())
    return false;
  for (size_t i = 0; i < a.items.size(); ++i)
    if (!SameValue(a.items[i], b.items[i])) return false;
  for (size_t i = 0; i < a.collection.size(); ++i)
    if (!SameProperties(a.collection[i], b.collection[i])) return false;
  return true;
}

}  // namespace

std::string WriteFormText(const FormObject& root) {
  std::string out;
  WriteObject(out, root, "");
  return out;
}

bool SameFormTree(const FormObject& a, const FormObject& b) {
  // Names and classes must match in case too: "TEdit" and "tedit" are the same to
  // IsDialogFormClass but make two trees differ here. The order of children counts as well.
  if (a.name != b.name || a.className != b.className || !SameProperties(a.properties, b.properties) ||
      a.children.size() != b.children.size())
    return false;
  for (size_t i = 0; i < a.children.size(); ++i)
    if (!SameFormTree(a.children[i], b.children[i])) return false;
  return true;
}

}  // namespace tw::dialogs
