// Tokens of the expression language: blanks, operators (symbols and words), literals, names.
#include "interp/expression/lexer.h"

#include <algorithm>
#include <cctype>

#include "interp/expression/messages.h"
#include "interp/number_format.h"
#include "interp/text.h"

namespace tw::expr {

namespace {

constexpr size_t kMaxNumberLength = 28;

struct WordOperator {
  std::string_view spelling;
  Operator op;
};
// Searched in this order: a prefix takes the first spelling it begins ("SH" is SHL).
constexpr WordOperator kWordOperators[] = {
    {"NOT", Operator::Not}, {"DIV", Operator::Div}, {"MOD", Operator::Mod},
    {"AND", Operator::And}, {"SHL", Operator::Shl}, {"SHR", Operator::Shr},
    {"OR", Operator::Or},   {"XOR", Operator::Xor},
};

// The -1 also ends the digit loop in ReadHex, including at the end of the text, where Peek gives
// '\0'.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void Lexer::SkipBlanks() {
  while (!AtEnd()) {
    unsigned char c = static_cast<unsigned char>(m_text[m_pos]);
    // Every character from 1 to 32 is a blank, tabs and line breaks included; a NUL byte is not
    // and stops the skip.
    if (c < 1 || c > 32) break;
    ++m_pos;
  }
}

// Looking past the end yields '\0', so look-ahead needs no length check. A NUL inside the text
// looks the same, which is why loops that must tell them apart use AtEnd.
char Lexer::Peek(size_t ahead) const {
  return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
}

void Lexer::Advance(size_t n) { m_pos = std::min(m_pos + n, m_text.size()); }

// Nothing is consumed; the token carries the length to advance by. Two-character symbols are tried
// first, or "<=" would be read as "<".
std::optional<OperatorToken> Lexer::PeekOperator() const {
  switch (Peek()) {
    case '*': return OperatorToken{Operator::Mult, 1};
    case '+': return OperatorToken{Operator::Plus, 1};
    case '-': return OperatorToken{Operator::Minus, 1};
    case '/': return OperatorToken{Operator::Divide, 1};
    case '^': return OperatorToken{Operator::Exp, 1};
    case '=': return OperatorToken{Operator::Eq, 1};
    case '<':
      if (Peek(1) == '=') return OperatorToken{Operator::LTE, 2};
      if (Peek(1) == '>') return OperatorToken{Operator::NEq, 2};
      return OperatorToken{Operator::LT, 1};
    case '>':
      if (Peek(1) == '=') return OperatorToken{Operator::GTE, 2};
      return OperatorToken{Operator::GT, 1};
    default: break;
  }
  std::string word;
  // Up to four characters are collected so that longer names are recognized and refused: "ORDER"
  // stops at "ORDE" and is no OR. The token's length is that of the word as written, 2 for "SH".
  while (word.size() < 4 && IsIdentifierChar(Peek(word.size())))
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(Peek(word.size()))));
  if (word.size() != 2 && word.size() != 3) return std::nullopt;
  for (const WordOperator& w : kWordOperators)
    if (w.spelling.starts_with(word)) return OperatorToken{w.op, word.size()};
  return std::nullopt;
}

NodePtr Lexer::ReadString() {
  Advance();  // opening quote
  std::string text;
  for (;;) {
    // A missing closing quote is only reported; the text read so far still becomes the literal.
    if (AtEnd()) {
      Report(msg::kUnterminatedString);
      break;
    }
    char c = Peek();
    if (c == '"') {
      if (Peek(1) != '"') {
        Advance();
        break;
      }
      Advance();  // the first of two quotes stands for one
    }
    text += c;
    Advance();
  }
  return std::make_shared<TStringLiteral>(std::move(text));
}

NodePtr Lexer::ReadHex() {
  Advance();  // "$"
  uint64_t value = 0;
  size_t digits = 0;
  for (int d; (d = HexDigit(Peek())) >= 0; Advance()) {
    value = value * 16 + static_cast<uint64_t>(d);
    // Stopping at the first excess keeps `value` far from 64-bit overflow. The limit is on the
    // value, not the digit count, so leading zeros are harmless.
    if (value > 0xFFFFFFFFull) break;
    ++digits;
  }
  if (digits == 0 || value > 0xFFFFFFFFull) {
    Report(msg::kInvalidHex);
    return nullptr;
  }
  // A 32-bit value, sign-extended: $FFFFFFFF is -1.
  return std::make_shared<TIntegerLiteral>(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

NodePtr Lexer::ReadNumber() {
  const size_t start = m_pos;
  bool dot = false, exponent = false, bad = false;
  while (!AtEnd()) {
    char c = Peek();
    if (IsDigit(c)) {
      Advance();
    } else if (c == '.') {
      // A second point, or one inside the exponent, spoils the literal: "1.2.3" and "1E2.5" are
      // both refused.
      if (dot || exponent) {
        bad = true;
        break;
      }
      dot = true;
      Advance();
    } else if (c == 'E' || c == 'e') {
      if (exponent) {
        bad = true;
        break;
      }
      exponent = true;
      Advance();
      // Only a minus sign may follow the E; "1E+5" fails at the digit test below.
      if (Peek() == '-') Advance();
      if (!IsDigit(Peek())) {
        // The text read so far ends in the exponent (or its sign) and cannot convert.
        Report(msg::kBadNumericFormat);
        Fail(msg::kNotValidFloat, {m_text.substr(start, m_pos - start)});
      }
    } else {
      break;
    }
    // Points, the E and its sign count too: 28 characters pass, 29 do not.
    if (m_pos - start > kMaxNumberLength) {
      bad = true;
      break;
    }
  }
  if (bad) {
    Report(msg::kBadNumericFormat);
    return nullptr;
  }
  std::string_view text = m_text.substr(start, m_pos - start);
  // The spelling decides the type: "5" is an integer, "5.0" and "5E2" are floats.
  if (!dot && !exponent) {
    int64_t v = 0;
    if (!TryTextToInt64(text, v)) Fail(msg::kNotValidInteger, {text});
    return std::make_shared<TIntegerLiteral>(v);
  }
  double v = 0;
  if (!TryTextToFloat(text, '.', v)) Fail(msg::kNotValidFloat, {text});
  return std::make_shared<TFloatLiteral>(v);
}

std::string Lexer::ReadIdentifier() {
  std::string name;
  // An empty result means no name starts here, and the position has not moved.
  if (!IsIdentifierStart(Peek())) return name;
  while (IsIdentifierChar(Peek())) {
    name += Peek();
    Advance();
  }
  return UpperAscii(name);
}

}  // namespace tw::expr
