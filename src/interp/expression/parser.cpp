// The expression grammar: text to a tree of nodes.
//
// Lowest precedence first, every binary level left-associative (power included):
//   expression := additive { relop additive }         relop: = <> < > <= >=
//   additive   := term { (+ - OR XOR) term }
//   term       := power { (* / DIV MOD AND SHL SHR) power }
//   power      := postfix { ^ postfix }
//   postfix    := factor { . property }               (object values only)
//   factor     := NOT factor | + factor | - factor | string | $hex | number
//               | ( expression ) | TRUE | FALSE | name [ ( expression { , expression } ) ]
#include "interp/expression/parser.h"

#include "interp/expression/functions.h"
#include "interp/expression/lexer.h"
#include "interp/expression/messages.h"
#include "interp/expression/operators.h"
#include "interp/text.h"

namespace tw::expr {

namespace {

// Bounds that keep parsing, evaluation and release of a tree off deep recursion: nested
// factors (parentheses, unary operators, arguments) and the height of the tree as far as
// reading it recurses (a chain of binary operators is read in a loop, at any length). Passing
// one raises LimitReached.
constexpr int kMaxNesting = 200;
constexpr int kMaxTreeDepth = 1000;

enum class Level { Relational, Additive, Term, Power };

bool InLevel(Operator op, Level level) {
  switch (level) {
    case Level::Relational: return IsRelational(op);
    case Level::Additive:
      return op == Operator::Plus || op == Operator::Minus || op == Operator::Or ||
             op == Operator::Xor;
    case Level::Term:
      return op == Operator::Mult || op == Operator::Divide || op == Operator::Div ||
             op == Operator::Mod || op == Operator::And || op == Operator::Shl ||
             op == Operator::Shr;
    case Level::Power: return op == Operator::Exp;
  }
  return false;
}

class Parser {
 public:
  Parser(std::string_view text, const IdentifierHook& hook) : m_lex(text), m_hook(hook) {}

  NodePtr Whole() {
    NodePtr e = Expression();
    if (!e) return nullptr;
    m_lex.SkipBlanks();
    if (!m_lex.AtEnd()) {
      std::string_view rest = m_lex.Rest();
      Report(msg::kNotAppropriate, {rest.substr(0, CodePointOffset(rest, 1))});
      return nullptr;
    }
    return e;
  }

 private:
  class NestingGuard {
   public:
    explicit NestingGuard(int& n) : m_n(n) {
      if (++m_n > kMaxNesting) {
        --m_n;
        throw LimitReached(FormatMessage(msg::kNestingLimit, {std::to_string(kMaxNesting)}));
      }
    }
    ~NestingGuard() { --m_n; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

   private:
    int& m_n;
  };

  NodePtr Bounded(NodePtr node) {
    if (node->Depth() > kMaxTreeDepth)
      throw LimitReached(FormatMessage(msg::kDepthLimit, {std::to_string(kMaxTreeDepth)}));
    return node;
  }

  NodePtr Expression() { return Binary(Level::Relational); }

  NodePtr Next(Level level) {
    switch (level) {
      case Level::Relational: return Binary(Level::Additive);
      case Level::Additive: return Binary(Level::Term);
      case Level::Term: return Binary(Level::Power);
      case Level::Power: return Postfix();
    }
    return nullptr;
  }

  NodePtr Binary(Level level) {
    NodePtr left = Next(level);
    if (!left) return nullptr;
    for (;;) {
      m_lex.SkipBlanks();
      std::optional<OperatorToken> tok = m_lex.PeekOperator();
      if (!tok || !InLevel(tok->op, level)) return left;
      m_lex.Advance(tok->length);
      NodePtr right = Next(level);
      if (!right) {
        Report(msg::kErrorParsing);
        return nullptr;
      }
      if (level == Level::Relational)
        left = Bounded(std::make_shared<TRelationalOp>(tok->op, std::move(left), std::move(right)));
      else
        left = Bounded(std::make_shared<TBinaryOp>(tok->op, std::move(left), std::move(right)));
    }
  }

  // No object of this engine publishes properties, so a property access never yields a value.
  NodePtr Postfix() {
    NodePtr node = Factor();
    if (!node || node->Type() != ExprType::Object) return node;
    m_lex.SkipBlanks();
    if (m_lex.Peek() != '.') return node;
    m_lex.Advance();
    m_lex.SkipBlanks();
    std::string property = m_lex.ReadIdentifier();
    if (property.empty())
      Report(msg::kInvalidProperty, {node->ClassName()});
    else
      Report(msg::kNotPublished, {property, node->ClassName()});
    return nullptr;
  }

  NodePtr Factor() {
    NestingGuard guard(m_nesting);
    m_lex.SkipBlanks();
    if (std::optional<OperatorToken> tok = m_lex.PeekOperator()) {
      m_lex.Advance(tok->length);
      if (tok->op != Operator::Not && tok->op != Operator::Plus && tok->op != Operator::Minus) {
        Report(msg::kNotAllowedHere, {OperatorDisplayName(tok->op)});
        return nullptr;
      }
      NodePtr operand = Factor();
      if (!operand) return nullptr;
      return Bounded(std::make_shared<TUnaryOp>(tok->op, std::move(operand)));
    }
    const char c = m_lex.Peek();
    if (m_lex.AtEnd() || c == ')' || c == ',') {
      Report(msg::kUnexpectedEndOfFactor);
      return nullptr;
    }
    if (c == '"') return m_lex.ReadString();
    if (c == '$') return m_lex.ReadHex();
    if (Lexer::IsDigit(c)) return m_lex.ReadNumber();
    if (c == '(') return SubExpression();
    if (Lexer::IsIdentifierStart(c)) return Identifier();
    Report(msg::kSyntaxError);
    return nullptr;
  }

  NodePtr SubExpression() {
    m_lex.Advance();  // "("
    NodePtr e = Expression();
    if (!e) {
      Report(msg::kInvalidSubExpression);
      return nullptr;
    }
    m_lex.SkipBlanks();
    if (m_lex.Peek() == ')')
      m_lex.Advance();
    else
      Report(msg::kParenExpected);
    return e;
  }

  NodePtr Identifier() {
    const std::string name = m_lex.ReadIdentifier();
    if (name == "TRUE") return std::make_shared<TBooleanLiteral>(true);
    if (name == "FALSE") return std::make_shared<TBooleanLiteral>(false);
    std::vector<NodePtr> params;
    m_lex.SkipBlanks();
    if (m_lex.Peek() == '(') {
      m_lex.Advance();
      m_lex.SkipBlanks();
      if (m_lex.Peek() == ')') {
        m_lex.Advance();  // an empty list: no arguments
      } else {
        for (;;) {
          NodePtr p = Expression();
          if (!p) return nullptr;
          params.push_back(std::move(p));
          m_lex.SkipBlanks();
          if (m_lex.Peek() != ',') break;
          m_lex.Advance();
        }
        if (m_lex.Peek() == ')')
          m_lex.Advance();
        else
          Report(msg::kBadParameters);
      }
    }
    NodePtr node = MakeStandardFunction(name, params);
    if (!node && m_hook) node = m_hook(name, params);
    if (!node) {
      Report(msg::kUnknownIdentifier, {name});
      return nullptr;
    }
    node = Bounded(std::move(node));
    if (!node->ArgumentsValid()) Report(msg::kInvalidParameters, {name});
    return node;
  }

  Lexer m_lex;
  const IdentifierHook& m_hook;
  int m_nesting = 0;
};

}  // namespace

NodePtr ParseExpression(std::string_view text, const IdentifierHook& hook) {
  return Parser(text, hook).Whole();
}

ValuePtr CompileExpression(std::string_view text, int errorLine, bool silent,
                           const IdentifierHook& hook) {
  SetReportSettings(errorLine, silent);
  // A NUL ends the text, as in the null-terminated texts scripts are written in.
  text = text.substr(0, text.find('\0'));
  return ParseExpression(text, hook);
}

}  // namespace tw::expr
