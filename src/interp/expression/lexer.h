// Tokens of the expression language: blanks, operators (symbols and words), literals, names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "interp/expression/node.h"

namespace tw::expr {

struct OperatorToken {
  Operator op;
  size_t length;  // characters the operator takes in the text
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : m_text(text) {}

  // Skips characters with codes 1 to 32.
  void SkipBlanks();
  bool AtEnd() const { return m_pos >= m_text.size(); }
  // The character `ahead` places on; '\0' past the end.
  char Peek(size_t ahead = 0) const;
  void Advance(size_t n = 1);
  std::string_view Rest() const { return m_text.substr(m_pos); }

  // The operator at the current position, not consumed. Words count as operators when two or
  // three identifier characters stand there (of at most four read) and they begin the spelling
  // of NOT, DIV, MOD, AND, SHL, SHR, OR or XOR, the first that matches winning.
  std::optional<OperatorToken> PeekOperator() const;

  // Literals, each at its first character; they report their own messages and give nullptr
  // when the literal has no value. ReadNumber raises when a number text does not convert.
  NodePtr ReadString();
  NodePtr ReadHex();
  NodePtr ReadNumber();
  // An identifier in upper case; empty when none starts here.
  std::string ReadIdentifier();

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  static bool IsIdentifierStart(char c) { return IsLetter(c) || c == '_'; }
  static bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || IsDigit(c); }

 private:
  std::string_view m_text;
  size_t m_pos = 0;
};

}  // namespace tw::expr
