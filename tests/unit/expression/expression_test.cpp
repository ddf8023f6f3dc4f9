// Complex expressions: results, truth values, failures and every message, case by case.
#include "interp/expression/expression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/expression/functions.h"
#include "interp/expression/messages.h"
#include "interp/expression/operators.h"
#include "interp/expression/parser.h"
#include "interp/number_format.h"

namespace tw::expr {
namespace {

// Passed as the line number for nearly every compile here, and also the number Texts() strips, so
// the two must stay the same value.
constexpr int kLine = 7;

// Collects the message boxes of one test; the sink is removed when the test ends.
class Messages {
 public:
  // The sink captures this, so the object must stay where it was built for as long as the sink is
  // installed. Boxes are stored in the order they arrive.
  Messages() {
    SetMessageSink([this](const std::string& box) { m_boxes.push_back(box); });
  }
  // Left installed, the sink would write into a destroyed vector on the next message. Because this
  // clears the sink rather than restoring an earlier one, a second Messages nested inside the
  // first would leave the outer one deaf. Tests therefore use either Check or a Messages of their
  // own, not both.
  ~Messages() { SetMessageSink(nullptr); }
  // Box texts without their "Line: 7 " prefix (a box with another prefix stays whole).
  std::vector<std::string> Texts() const {
    const std::string prefix = "Line: " + std::to_string(kLine) + " ";
    std::vector<std::string> out;
    // rfind with position 0 can match only at the start, so this is a prefix test. "Line: 7 Syntax
    // error" becomes "Syntax error", while "Line: 12 Syntax error" stays whole and so fails the
    // comparison, which exposes a wrong line number.
    for (const std::string& b : m_boxes)
      out.push_back(b.rfind(prefix, 0) == 0 ? b.substr(prefix.size()) : b);
    return out;
  }
  // The raw boxes, for tests that check the line prefix itself or that no box appeared at all.
  const std::vector<std::string>& Boxes() const { return m_boxes; }
  void Clear() { m_boxes.clear(); }

 private:
  std::vector<std::string> m_boxes;
};

// Selects how Check reads the compiled value. Text, Fails and Limit all go through AsString, so a
// failure that only AsBoolean would raise cannot be expressed as a case.
enum class Read {
  Text,     // AsString gives `want`
  Bool,     // AsBoolean gives `want` ("TRUE" or "FALSE")
  NoValue,  // the compile yields no value
  Fails,    // compiling or reading as text raises EvalFailure with the text `want`
  Limit,    // compiling raises LimitReached with the text `want`
};

// One row of a table. An empty message list is itself an expectation, namely that no box appears.
// For NoValue the want text is not compared.
struct Case {
  std::string expr;
  Read read;
  std::string want;
  std::vector<std::string> messages;  // every message, in order, of compiling and reading
};

// Compiles one expression, reads it the way the case asks, then compares the outcome and the
// message boxes. Exceptions are caught and turned into the failed flag and the failure text, so
// that the messages shown before an exception can still be compared at the end.
void Check(const Case& c) {
  SCOPED_TRACE("expression: {" + c.expr + "}");
  // Installed before compiling, so that messages from both the compile and the later read land in
  // the same list.
  Messages box;
  std::string failure;
  bool failed = false;
  ValuePtr v;
  try {
    v = CompileExpression(c.expr, kLine, false);
    if (c.read == Read::NoValue) {
      EXPECT_EQ(v, nullptr);
    } else if (!v) {
      // Also keeps the branches below from dereferencing a null value. A Fails or Limit case
      // ending here is reported a second time below, because failed is still false.
      ADD_FAILURE() << "no value";
    } else if (c.read == Read::Bool) {
      EXPECT_EQ(v->AsBoolean() ? "TRUE" : "FALSE", c.want);
    } else {
      // A Fails case may already have thrown in the compile or may throw here. If neither happens,
      // the check on failed below reports it.
      std::string got = v->AsString();
      EXPECT_EQ(got, c.want);
    }
  } catch (const EvalFailure& e) {
    failed = true;
    failure = e.what();
  } catch (const LimitReached& e) {
    // Only a Limit case counts this exception as its expected failure. In a Fails case failed
    // stays false and is reported below; in the remaining kinds the comparison of c.read with
    // Limit is what reports it, since the later check on failed passes.
    failed = c.read == Read::Limit;
    failure = e.what();
    EXPECT_EQ(c.read, Read::Limit) << failure;
  }
  if (c.read == Read::Fails || c.read == Read::Limit) {
    EXPECT_TRUE(failed);
    EXPECT_EQ(failure, c.want);
  } else {
    EXPECT_FALSE(failed) << failure;
  }
  // Compared whole and in order even after a failure: "1e+3" must show "Bad numeric format" and
  // then raise its EvalFailure.
  EXPECT_EQ(box.Texts(), c.messages);
}

// Check uses non-fatal expectations, so a failing row does not stop the rows after it, and each
// row starts with an empty message list.
void CheckAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) Check(c);
}

// DIV truncates toward zero and MOD takes the sign of the left operand: -7 DIV 2 is -3, and -7 -
// (-3 * 2) leaves -1. Integer results wrap at 64 bits, so the lowest integer DIV -1 gives itself.
// That integer is written as a subtraction because its digits alone are out of range as a literal.
// Fractions show up to 15 significant digits with trailing zeros dropped, which is why 2^0.5 ends
// in 731. Division by zero with / shows a message and goes on with 0.
TEST(ExpressionTest, Arithmetic) {
  CheckAll({
      {"7/2", Read::Text, "3.5", {}},
      {"7 DIV 2", Read::Text, "3", {}},
      {"-7 DIV 2", Read::Text, "-3", {}},
      {"-7 MOD 2", Read::Text, "-1", {}},
      {"7 MOD -2", Read::Text, "1", {}},
      {"2^3", Read::Text, "8", {}},
      {"2^3^2", Read::Text, "64", {}},  // left-associative: (2^3)^2
      {"2^-1", Read::Text, "0.5", {}},
      {"2^0.5", Read::Text, "1.4142135623731", {}},
      {"1/3", Read::Text, "0.333333333333333", {}},
      {"2/3", Read::Text, "0.666666666666667", {}},
      {"1+2*3", Read::Text, "7", {}},
      {"(1+2)*3", Read::Text, "9", {}},
      {"10-2-3", Read::Text, "5", {}},
      {"1.5+1", Read::Text, "2.5", {}},
      {"0.1*3", Read::Text, "0.3", {}},
      {"1e20*10", Read::Text, "1E21", {}},
      {"--5", Read::Text, "5", {}},
      {"+5", Read::Text, "5", {}},
      {"-1.5", Read::Text, "-1.5", {}},
      {"TRUE + 1", Read::Text, "2", {}},
      {"NOT 5", Read::Text, "-6", {}},
      {"6 AND 3", Read::Text, "2", {}},
      {"6 OR 3", Read::Text, "7", {}},
      {"6 XOR 3", Read::Text, "5", {}},
      {"1 SHL 4", Read::Text, "16", {}},
      {"1 SHL 64", Read::Text, "1", {}},  // shift counts are taken modulo 64
      {"-8 SHR 60", Read::Text, "15", {}},  // zeros come in from the left
      {"-1 SHR 1", Read::Text, "9223372036854775807", {}},
      {"9223372036854775807 + 1", Read::Text, "-9223372036854775808", {}},
      {"9223372036854775807 * 2", Read::Text, "-2", {}},
      {"(-9223372036854775807 - 1) DIV -1", Read::Text, "-9223372036854775808", {}},
      {"(-9223372036854775807 - 1) MOD -1", Read::Text, "0", {}},
      {"-(-9223372036854775807 - 1)", Read::Text, "-9223372036854775808", {}},
      {"3/0", Read::Text, "0", {"Cannot divide by zero"}},
      {"3.5/0.0", Read::Text, "0", {"Cannot divide by zero"}},
  });
}

// A string on either side turns + into joining and a comparison into a text comparison, so "10"<9
// holds because the character 1 sorts before 9. The three rows with 1 DIV 0 belong together: the
// last one raises the failure, which shows that the first two return a result because the right
// side was skipped.
TEST(ExpressionTest, TextAndComparisons) {
  CheckAll({
      {"\"a\"+1", Read::Text, "a1", {}},
      {"1+\"a\"", Read::Text, "1a", {}},
      {"\"a\"+1.5", Read::Text, "a1.5", {}},
      {"\"a\"+TRUE", Read::Text, "aTRUE", {}},
      {"\"say \"\"hi\"\"\"", Read::Text, "say \"hi\"", {}},
      {"\"\"", Read::Text, "", {}},
      {"\"10\"<9", Read::Bool, "TRUE", {}},  // compared as text
      {"\"10\"<9", Read::Text, "TRUE", {}},
      {"5>3", Read::Text, "TRUE", {}},
      {"5<3", Read::Text, "FALSE", {}},
      {"5>=5", Read::Bool, "TRUE", {}},
      {"5<=4", Read::Bool, "FALSE", {}},
      {"5<>4", Read::Bool, "TRUE", {}},
      {"1 = 1.0", Read::Bool, "TRUE", {}},
      {"2 > 1.5", Read::Bool, "TRUE", {}},
      {"\"b\" > \"B\"", Read::Bool, "TRUE", {}},  // ordinal and case-sensitive
      {"\"abc\" = \"ABC\"", Read::Bool, "FALSE", {}},
      {"\"abc\" = \"abc\"", Read::Bool, "TRUE", {}},
      {"TRUE = TRUE", Read::Bool, "TRUE", {}},
      {"TRUE <> FALSE", Read::Bool, "TRUE", {}},
      {"1 = 1 = TRUE", Read::Bool, "TRUE", {}},  // (1=1)=TRUE
      {"TRUE", Read::Text, "TRUE", {}},
      {"false", Read::Bool, "FALSE", {}},
      {"NOT TRUE", Read::Bool, "FALSE", {}},
      {"TRUE XOR TRUE", Read::Bool, "FALSE", {}},
      {"TRUE XOR FALSE", Read::Text, "TRUE", {}},
      // AND and OR bind tighter than comparisons: (1<(2 AND 3))<4, then (1<(2 AND 1)) = 1<0.
      {"1<2 AND 3<4", Read::Bool, "TRUE", {}},
      {"1<2 AND 1", Read::Bool, "FALSE", {}},
      {"(1<2) AND (3<4)", Read::Bool, "TRUE", {}},
      {"(1>2) OR (3<4)", Read::Bool, "TRUE", {}},
      // The deciding side alone is evaluated.
      {"FALSE AND (1 DIV 0 = 1)", Read::Bool, "FALSE", {}},
      {"TRUE OR (1 DIV 0 = 1)", Read::Bool, "TRUE", {}},
      {"TRUE AND (1 DIV 0 = 1)", Read::Fails, "Division by zero in DIV", {}},
  });
}

// Where an operator is expected, a word of two or three characters matches the first operator that
// begins with it. Hence 1 SH 3 is 1 SHL 3 = 8, whereas SHR would give 0. A digit joins the word,
// so AND2 counts as four characters, but a parenthesis ends it. Where an operand is expected, NOTE
// is one identifier and not NOT followed by E. The NUL row passes its length of 12 explicitly,
// since otherwise the std::string would stop at the NUL and never hold the garbage.
TEST(ExpressionTest, WordOperatorsAndBlanks) {
  CheckAll({
      {"5 an 3", Read::Text, "1", {}},    // two characters read: AND
      {"1 SH 3", Read::Text, "8", {}},    // SHL comes before SHR
      {"16 shr 2", Read::Text, "4", {}},
      {"5 mo 3", Read::Text, "2", {}},
      {"7 di 2", Read::Text, "3", {}},
      {"2 xo 3", Read::Text, "1", {}},
      {"1 or 2", Read::Text, "3", {}},
      {"NO TRUE", Read::Bool, "FALSE", {}},
      {"(1)AND(3)", Read::Text, "1", {}},
      {"1 ORX 2", Read::NoValue, "", {"O not appropriate"}},  // three characters, no operator
      {"1 AND2", Read::NoValue, "", {"A not appropriate"}},   // four characters never are
      {"6 O 1", Read::NoValue, "", {"O not appropriate"}},    // one character never is
      {"NOTE", Read::NoValue, "", {"Unknown Identifier NOTE"}},
      {"OR 1", Read::NoValue, "", {"opOr not allowed here"}},
      {"\t1 +\n2\r", Read::Text, "3", {}},
      {std::string("1+2\0+garbage", 12), Read::Text, "3", {}},  // a NUL ends the text
  });
}

// Hex literals are limited by value, not by digit count: nine digits pass in $000000001 but not in
// $100000000. A minus sign is an operator outside the literal, so -9223372036854775808 fails on
// its digits, one above the highest integer, before it could be negated. An exponent accepts a
// minus but no plus, so 1e+3 stops at "1e", shows the format message and then raises because "1e"
// does not convert. Too large a float raises, while too small a one becomes 0.
TEST(ExpressionTest, Literals) {
  CheckAll({
      {"$FF + 1", Read::Text, "256", {}},
      {"$ff", Read::Text, "255", {}},
      {"$FFFFFFFF", Read::Text, "-1", {}},  // 32-bit value, sign-extended
      {"$7FFFFFFF", Read::Text, "2147483647", {}},
      {"$000000001", Read::Text, "1", {}},
      {"$", Read::NoValue, "", {"Invalid char in hex number"}},
      {"$100000000", Read::NoValue, "", {"Invalid char in hex number"}},
      {"1.5e3", Read::Text, "1500", {}},
      {"1E3", Read::Text, "1000", {}},
      {"25e-1", Read::Text, "2.5", {}},
      {"1e-3", Read::Text, "0.001", {}},
      {"1e-7", Read::Text, "1E-7", {}},
      {"1.", Read::Text, "1", {}},
      {"1.2.3", Read::NoValue, "", {"Bad numeric format"}},
      {"1e5e3", Read::NoValue, "", {"Bad numeric format"}},
      {"1e5.3", Read::NoValue, "", {"Bad numeric format"}},
      {"12345678901234567890123456789", Read::NoValue, "", {"Bad numeric format"}},
      {"1e+3", Read::Fails, "'1e' is not a valid floating point value", {"Bad numeric format"}},
      {"1e", Read::Fails, "'1e' is not a valid floating point value", {"Bad numeric format"}},
      {"2e-x", Read::Fails, "'2e-' is not a valid floating point value", {"Bad numeric format"}},
      {"99999999999999999999", Read::Fails, "'99999999999999999999' is not a valid integer value",
       {}},
      {"-9223372036854775808", Read::Fails, "'9223372036854775808' is not a valid integer value",
       {}},
      {"9223372036854775807", Read::Text, "9223372036854775807", {}},
      {"1e999", Read::Fails, "'1e999' is not a valid floating point value", {}},
      {"1e-999", Read::Text, "0", {}},
      {"\"abc", Read::Text, "abc", {"Unterminated string"}},
      {"\"ab\"\"", Read::Text, "ab\"", {"Unterminated string"}},
  });
}

// ROUND sends halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. TRUNC and INT drop the
// fraction, also below zero. COPY and POS count from 1: a COPY start of 0 acts like 1, a count
// past the end is cut off, and POS returns 0 both for a missing and for an empty search text.
// LENGTH measures the text form, so 1.5 has length 3.
TEST(ExpressionTest, StandardFunctions) {
  CheckAll({
      {"ROUND(2.5)", Read::Text, "2", {}},
      {"ROUND(3.5)", Read::Text, "4", {}},
      {"ROUND(-2.5)", Read::Text, "-2", {}},
      {"ROUND(2.6)", Read::Text, "3", {}},
      {"TRUNC(-2.7)", Read::Text, "-2", {}},
      {"trunc(7)", Read::Text, "7", {}},
      {"ABS(-2)", Read::Text, "2", {}},
      {"SQR(3)", Read::Text, "9", {}},
      {"SQRT(16)", Read::Text, "4", {}},
      {"FRAC(-2.5)", Read::Text, "-0.5", {}},
      {"INT(-2.5)", Read::Text, "-2", {}},
      {"EXP(0)", Read::Text, "1", {}},
      {"LN(EXP(2))", Read::Text, "2", {}},
      {"SIN(0) + COS(0)", Read::Text, "1", {}},
      {"ARCTAN(1)*4", Read::Text, "3.14159265358979", {}},
      {"PI", Read::Text, "3.14159265358979", {}},
      {"PI()", Read::Text, "3.14159265358979", {}},
      {"POWER(2, 10)", Read::Text, "1024", {}},
      {"UPPER(\"abc\u00e4\")", Read::Text, "ABC\u00e4", {}},  // ASCII letters only
      {"LOWER(\"ABC\u00c4\")", Read::Text, "abc\u00c4", {}},
      {"COPY(\"abcdef\",2,3)", Read::Text, "bcd", {}},
      {"COPY(\"abcdef\",0,2)", Read::Text, "ab", {}},
      {"COPY(\"abcdef\",5,10)", Read::Text, "ef", {}},
      {"COPY(\"abcdef\",7,1)", Read::Text, "", {}},
      {"COPY(\"abcdef\",2,-1)", Read::Text, "", {}},
      {"COPY(\"\u00e4\u00f6\u00fcx\",2,2)", Read::Text, "\u00f6\u00fc", {}},  // code points
      {"POS(\"c\",\"abc\")", Read::Text, "3", {}},
      {"POS(\"x\",\"abc\")", Read::Text, "0", {}},
      {"POS(\"\",\"abc\")", Read::Text, "0", {}},
      {"POS(\"\u00fc\",\"\u00e4\u00f6\u00fc\")", Read::Text, "3", {}},
      {"LENGTH(12345)", Read::Text, "5", {}},
      {"LENGTH(\"\u00e4\u00f6\u00fc\")", Read::Text, "3", {}},
      {"LENGTH(1.5)", Read::Text, "3", {}},
      {"TRIM(\"  a b \")", Read::Text, "a b", {}},
      {"LTRIM(\"  a \")", Read::Text, "a ", {}},
      {"RTRIM(\"  a \")", Read::Text, "  a", {}},
      {"IF(1>0,\"yes\",\"no\")", Read::Text, "yes", {}},
      {"IF(1<0,\"yes\",\"no\")", Read::Text, "no", {}},
      {"IF(TRUE, 1, 1 DIV 0)", Read::Text, "1", {}},  // the other branch is not evaluated
      {"IF(FALSE, 1 DIV 0, 2)", Read::Text, "2", {}},
      {"IF(TRUE, 1, 2) + 1", Read::Text, "2", {}},
  });
}

// A cast that cannot convert shows a message and continues with 0, FALSE or empty text; it does
// not raise. INTEGER truncates a float but refuses the text "4.2". BOOLEAN of a float treats
// values very near zero as zero, so 1e-31 is FALSE and 0.5 is TRUE. Even a cast with the wrong
// number of parameters yields a value, which is why those rows use Text and not NoValue.
TEST(ExpressionTest, TypeCasts) {
  CheckAll({
      {"STRING(12)+3", Read::Text, "123", {}},
      {"FLOAT(\"1.5\")*2", Read::Text, "3", {}},
      {"FLOAT(2)/4", Read::Text, "0.5", {}},
      {"FLOAT(\"x\")", Read::Text, "0", {"Cannot convert x to float"}},
      {"INTEGER(\"42\")+1", Read::Text, "43", {}},
      {"INTEGER(2.9)", Read::Text, "2", {}},
      {"INTEGER(TRUE)", Read::Text, "1", {}},
      {"INTEGER(\"4.2\")", Read::Text, "0", {"Cannot convert 4.2 to integer"}},
      {"BOOLEAN(\"true\")", Read::Bool, "TRUE", {}},
      {"BOOLEAN(\"False\")", Read::Bool, "FALSE", {}},
      {"BOOLEAN(\"yes\")", Read::Bool, "FALSE", {"Cannot convert yes to Boolean"}},
      {"BOOLEAN(0.5)", Read::Bool, "TRUE", {}},
      {"BOOLEAN(1e-31)", Read::Bool, "FALSE", {}},
      {"BOOLEAN(0)", Read::Bool, "FALSE", {}},
      {"BOOLEAN(-3)", Read::Text, "TRUE", {}},
      {"OBJECT(1)", Read::Text, "",
       {"Type Integer is incompatible with type Object", "Cannot read TIntegerLiteral as object"}},
      {"OBJECT(1) = 1", Read::Bool, "FALSE",
       {"Type Integer is incompatible with type Object",
        "Type Object is incompatible with type Integer", "Cannot read TIntegerLiteral as object"}},
      {"OBJECT(1) = OBJECT(2)", Read::Bool, "FALSE",
       {"Type Integer is incompatible with type Object",
        "Type Integer is incompatible with type Object"}},
      {"OBJECT(1).Name", Read::NoValue, "",
       {"Type Integer is incompatible with type Object", "NAME is not published property of TTypeCast"}},
      {"OBJECT(1). ", Read::NoValue, "",
       {"Type Integer is incompatible with type Object", "Invalid property of object TTypeCast"}},
      {"ENUMERATED(1)", Read::Text, "",
       {"Cannot cast to enumerated", "Cannot provide TypeInfo for TTypeCast"}},
      {"STRING(1,2)", Read::Text, "",
       {"Invalid parameters to STRING", "Invalid parameters to typecast"}},
      {"INTEGER()", Read::Text, "0",
       {"Invalid parameters to INTEGER", "Invalid parameters to typecast"}},
  });
}

// Messages run from the innermost problem outwards: in (1+) the missing operand is reported first,
// then the addition, then the parentheses. Text left over after a complete expression is reported
// by its first character or number, so (1)) names the second closing parenthesis. Identifiers
// appear in upper case however they were typed.
TEST(ExpressionTest, CompileErrorsLeaveNoValue) {
  CheckAll({
      {"x", Read::NoValue, "", {"Unknown Identifier X"}},
      {"Foo(1)", Read::NoValue, "", {"Unknown Identifier FOO"}},
      {"1+x", Read::NoValue, "", {"Unknown Identifier X", "Error Parsing Expression"}},
      {"SIN(x)", Read::NoValue, "", {"Unknown Identifier X"}},
      {"", Read::NoValue, "", {"Unexpected end of factor"}},
      {"   ", Read::NoValue, "", {"Unexpected end of factor"}},
      {"1+", Read::NoValue, "", {"Unexpected end of factor", "Error Parsing Expression"}},
      {"1+)", Read::NoValue, "", {"Unexpected end of factor", "Error Parsing Expression"}},
      {"2*#", Read::NoValue, "", {"Syntax error", "Error Parsing Expression"}},
      {"#", Read::NoValue, "", {"Syntax error"}},
      {".5", Read::NoValue, "", {"Syntax error"}},
      {"\u00e4", Read::NoValue, "", {"Syntax error"}},
      {"()", Read::NoValue, "", {"Unexpected end of factor", "invalid sub-expression"}},
      {"(1+)", Read::NoValue, "",
       {"Unexpected end of factor", "Error Parsing Expression", "invalid sub-expression"}},
      {"*3", Read::NoValue, "", {"opMult not allowed here"}},
      {"1 = <", Read::NoValue, "", {"opLT not allowed here", "Error Parsing Expression"}},
      {"1 2", Read::NoValue, "", {"2 not appropriate"}},
      {"(1))", Read::NoValue, "", {") not appropriate"}},
      {"1 \u00e4", Read::NoValue, "", {"\u00e4 not appropriate"}},
      {"TRUE(1)", Read::NoValue, "", {"( not appropriate"}},
  });
}

// These compile to a value despite the message, and what happens next depends on what the read
// needs. IF(TRUE,1) gives 1 because its missing third parameter is never wanted, while a bare IF
// fails on its first. Read as Boolean, 1 AND 3 asks its operands for truth values: the 1 reports
// and counts as FALSE, which decides the AND, so the 3 adds no second message.
TEST(ExpressionTest, ErrorsAfterWhichEvaluationGoesOn) {
  CheckAll({
      {"(1+2", Read::Text, "3", {" ) expected"}},
      {"SIN(0", Read::Text, "0", {"Incorrectly formed parameters"}},
      {"SIN(0,2)", Read::Text, "0", {"Invalid parameters to SIN"}},
      {"SIN(\"a\")", Read::Text, "0",
       {"Invalid parameters to SIN", "Cannot read TStringLiteral as Float"}},
      {"COPY(\"abc\",1.0,2)", Read::Text, "ab",
       {"Invalid parameters to COPY", "Cannot read TFloatLiteral as Integer"}},
      {"COPY(\"abc\")", Read::Fails, "Parameter 2 of COPY is missing",
       {"Invalid parameters to COPY"}},
      {"POWER(2)", Read::Fails, "Parameter 2 of POWER is missing", {"Invalid parameters to POWER"}},
      {"\"a\"-\"b\"", Read::Text, "",
       {"Operator opMinus incompatible with String", "Internal parser error. Code 10"}},
      {"1.5 DIV 2", Read::Text, "",
       {"Operator opDiv incompatible with Float", "Internal parser error. Code 10"}},
      {"TRUE * 2", Read::Text, "2", {}},  // Integer is the common type
      {"TRUE * FALSE", Read::Text, "",
       {"Operator opMult incompatible with Boolean", "Internal parser error. Code 10"}},
      {"1+2", Read::Bool, "FALSE", {"Internal parser error. Code 13"}},
      {"1 AND 3", Read::Bool, "FALSE",
       {"Cannot read TIntegerLiteral as boolean"}},  // AND combines truth values
      {"1", Read::Bool, "FALSE", {"Cannot read TIntegerLiteral as boolean"}},
      {"1.5", Read::Bool, "FALSE", {"Cannot read TFloatLiteral as boolean"}},
      {"TRUE < FALSE", Read::Bool, "FALSE",
       {"Operator opLT incompatible with Boolean", "cannot apply opLT to boolean operands"}},
      {"TRUE >= FALSE", Read::Text, "FALSE",
       {"Operator opGTE incompatible with Boolean", "cannot apply opGTE to boolean operands"}},
      {"-TRUE", Read::Fails, "Cannot read TUnaryOp as String",
       {"Operator opMinus incompatible with Boolean"}},
      {"IF(TRUE,1)", Read::Text, "1", {"IF must have 3 parameters"}},
      {"IF(1,2,3)", Read::Text, "3",
       {"First parameter to If must be Boolean", "Cannot read TIntegerLiteral as boolean"}},
      {"IF(TRUE,1,\"a\")", Read::Text, "1", {"IF options must be the same type"}},
      {"IF", Read::Fails, "Parameter 1 of IF is missing", {"IF must have 3 parameters"}},
  });
}

// DIV and MOD by zero raise, unlike / in the Arithmetic test, which shows a message and returns 0.
// A power with a negative or zero base raises even for a whole exponent, with the same texts as
// LN(-1) and LN(0). The sign binds tighter than ^, so -2^2 also has a negative base. 1e19 exceeds
// the highest 64-bit integer, about 9.22e18, so TRUNC, ROUND and INTEGER raise instead of
// wrapping.
TEST(ExpressionTest, FailuresTheLanguageLeavesUnhandled) {
  CheckAll({
      {"3 DIV 0", Read::Fails, "Division by zero in DIV", {}},
      {"3 MOD 0", Read::Fails, "Division by zero in MOD", {}},
      {"-\"a\"", Read::Fails, "Cannot read TUnaryOp as String",
       {"Operator opMinus incompatible with String"}},
      {"+\"a\"", Read::Fails, "Cannot read TUnaryOp as String", {}},
      {"NOT 1.5", Read::Fails, "Cannot read TUnaryOp as String",
       {"Operator opNot incompatible with Float"}},
      {"(-2)^2", Read::Fails, "Invalid floating point operation", {}},
      {"-2^2", Read::Fails, "Invalid floating point operation", {}},  // (-2)^2
      {"0^2", Read::Fails, "Floating point division by zero", {}},
      {"POWER(-1, 2)", Read::Fails, "Invalid floating point operation", {}},
      {"LN(0)", Read::Fails, "Floating point division by zero", {}},
      {"LN(-1)", Read::Fails, "Invalid floating point operation", {}},
      {"SQRT(-1)", Read::Fails, "Invalid floating point operation", {}},
      {"EXP(1000)", Read::Fails, "Floating point overflow", {}},
      {"1e308*10", Read::Fails, "Floating point overflow", {}},
      {"1e308+1e308", Read::Fails, "Floating point overflow", {}},
      {"10^400", Read::Fails, "Floating point overflow", {}},
      {"SQR(1e200)", Read::Fails, "Floating point overflow", {}},
      {"1e300/1e-300", Read::Fails, "Floating point overflow", {}},
      {"TRUNC(1e19)", Read::Fails, "Invalid floating point operation", {}},
      {"ROUND(-1e19)", Read::Fails, "Invalid floating point operation", {}},
      {"INTEGER(1e19)", Read::Fails, "Invalid floating point operation", {}},
  });
}

// The limit concerns levels open at the same time, not their total: the last row opens and closes
// 9999 pairs of nested parentheses and still passes. Chains are long enough that a parser,
// evaluator or destructor using one stack frame per operand would risk running out of stack.
TEST(ExpressionTest, NestingIsBoundedAndChainsAreNot) {
  auto nested = [](int n) { return std::string(n, '(') + "1" + std::string(n, ')'); };
  // n counts the operands, first included, so next is appended n - 1 times. For example,
  // chain(20000, "1", "+0.5") is 1 + 19999 * 0.5 = 10000.5, and chain(10000, "1", "+(2*(3-1))") is
  // 1 + 9999 * 4 = 39997.
  auto chain = [](int n, const std::string& first, const std::string& next) {
    std::string s = first;
    for (int i = 1; i < n; ++i) s += next;
    return s;
  };
  const std::string nesting =
      "Expression nested too deep (at most 200 levels of parentheses, signs and function calls)";
  // Signs are counted like parentheses, hence the row of 5000 minus signs. The row with 201 levels
  // sits just past the limit and comes after an operator, so the right operand is checked too. In
  // the XOR row 10000 flips, an even number, bring TRUE back to TRUE.
  CheckAll({
      {nested(150), Read::Text, "1", {}},
      {nested(5000), Read::Limit, nesting, {}},
      {std::string(5000, '-') + "1", Read::Limit, nesting, {}},
      {"SIN(" + nested(5000) + ")", Read::Limit, nesting, {}},
      {"1+" + nested(201), Read::Limit, nesting, {}},
      // Left-associative chains of any length, read and released without recursion.
      {chain(900, "1", "+1"), Read::Text, "900", {}},
      {chain(20000, "1", "+1"), Read::Text, "20000", {}},
      {chain(20000, "1", "+1") + "=20000", Read::Bool, "TRUE", {}},
      {chain(10000, "2", "*1-1+1"), Read::Text, "2", {}},
      {chain(20000, "1", "+0.5"), Read::Text, "10000.5", {}},
      {"LENGTH(" + chain(10000, "\"a\"", "+\"b\"") + ")", Read::Text, "10000", {}},
      {chain(10000, "TRUE", " AND TRUE") + " OR FALSE", Read::Bool, "TRUE", {}},
      {chain(10001, "(1=1)", " XOR TRUE"), Read::Bool, "TRUE", {}},
      {chain(10000, "8", " DIV 1") + " DIV 0", Read::Fails, "Division by zero in DIV", {}},
      {chain(10000, "1", "+(2*(3-1))"), Read::Text, "39997", {}},
  });
}

TEST(ExpressionTest, BoxTextCarriesTheLineNumber) {
  Messages box;
  EXPECT_EQ(CompileExpression("x", 12, false), nullptr);
  EXPECT_EQ(box.Boxes(), std::vector<std::string>{"Line: 12 Unknown Identifier X"});
  // Drops the box of the first compile, so the comparison below sees just what the second
  // expression produced.
  box.Clear();
  // Evaluation messages use the line of the latest compile.
  ValuePtr v = CompileExpression("3/0", 34, false);
  // Fatal on purpose, since the next line dereferences v.
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->AsString(), "0");
  EXPECT_EQ(box.Boxes(), std::vector<std::string>{"Line: 34 Cannot divide by zero"});
}

// Silence covers messages from compiling and from reading, but a failure must still reach the
// caller as an exception, and an expression that does not compile still returns null.
TEST(ExpressionTest, SilentSuppressesMessagesNotFailures) {
  Messages box;
  EXPECT_EQ(CompileExpression("x", 1, true), nullptr);
  ValuePtr v = CompileExpression("3/0", 1, true);
  ASSERT_NE(v, nullptr);
  // The value is still 0 as in the loud case; just the "Cannot divide by zero" box is missing.
  EXPECT_EQ(v->AsString(), "0");
  ValuePtr fails = CompileExpression("3 DIV 0", 1, true);
  ASSERT_NE(fails, nullptr);
  // This failure waits until the value is read, whereas the malformed literal on the next line
  // already raises during the compile.
  EXPECT_THROW(fails->AsString(), EvalFailure);
  EXPECT_THROW(CompileExpression("1e+3", 1, true), EvalFailure);
  EXPECT_TRUE(box.Boxes().empty());
}

// The type is asked without reading the value. The operator decides it even where the result is
// whole: 7/2 and 2^2 are both Float. An expression with a type error keeps a type as well, so
// "a"-1 is still String.
TEST(ExpressionTest, ValueTypes) {
  // Catches the boxes that rows such as "a"-1 and OBJECT(OBJECT(1)) may raise; their texts are not
  // compared here.
  Messages box;
  struct TypeCase {
    const char* expr;
    ExprType type;
  };
  const TypeCase cases[] = {
      {"\"a\"", ExprType::String},      {"1.5", ExprType::Float},
      {"1", ExprType::Integer},         {"TRUE", ExprType::Boolean},
      {"7/2", ExprType::Float},         {"2^2", ExprType::Float},
      {"7 DIV 2", ExprType::Integer},   {"1<2", ExprType::Boolean},
      {"ROUND(1.5)", ExprType::Integer}, {"SIN(1)", ExprType::Float},
      {"LENGTH(\"a\")", ExprType::Integer}, {"COPY(\"a\",1,1)", ExprType::String},
      {"IF(TRUE,1.5,2.5)", ExprType::Float}, {"OBJECT(OBJECT(1))", ExprType::Object},
      {"\"a\"-1", ExprType::String},    {"ENUMERATED(1)", ExprType::Enumerated},
  };
  for (const TypeCase& c : cases) {
    ValuePtr v = CompileExpression(c.expr, kLine, false);
    ASSERT_NE(v, nullptr) << c.expr;
    EXPECT_EQ(v->Type(), c.type) << c.expr;
  }
  ValuePtr v = CompileExpression("2.5", kLine, false);
  EXPECT_EQ(v->AsFloat(), 2.5);
  // A Boolean can be read as a number, with TRUE giving 1 and 1.0. This is what lets TRUE + 1 come
  // out as 2.
  v = CompileExpression("TRUE", kLine, false);
  EXPECT_EQ(v->AsInteger(), 1);
  EXPECT_EQ(v->AsFloat(), 1.0);
}

// Restores the process decimal separator when a test ends.
class DecimalSeparator {
 public:
  // The initializer stores the old separator before the body replaces it; reading it afterwards
  // would save the new one.
  explicit DecimalSeparator(char c) : m_saved(NumberFormat::decimal()) { NumberFormat::set_decimal(c); }
  ~DecimalSeparator() { NumberFormat::set_decimal(m_saved); }

 private:
  char m_saved;
};

// With a comma set, numbers turned into text use it, so 1/4 shows as 0,25. Parsing does not
// change: literals and FLOAT still need a point, and 1,5 is read as 1 followed by a stray comma.
TEST(ExpressionTest, DecimalSeparatorAffectsOnlyTheTextForm) {
  // Must outlive CheckAll, because the separator is consulted when values are read as text. Its
  // destructor puts the old one back even if a row fails.
  DecimalSeparator comma(',');
  CheckAll({
      {"1.5*2", Read::Text, "3", {}},
      {"1/4", Read::Text, "0,25", {}},
      {"\"x\"+2.5", Read::Text, "x2,5", {}},
      {"FLOAT(\"1.5\")", Read::Text, "1,5", {}},
      {"FLOAT(\"1,5\")", Read::Text, "0", {"Cannot convert 1,5 to float"}},
      {"1,5", Read::NoValue, "", {", not appropriate"}},
  });
}

// Nodes that only other callers (or an identifier hook) can build check their operator.
TEST(ExpressionTest, NodeConstructionChecks) {
  Messages box;
  // No compile runs in this test to set the line number and the silent flag, so they are set by
  // hand. Without this the boxes would carry whatever an earlier test left behind, and Texts()
  // would not strip another line's prefix.
  SetReportSettings(kLine, false);
  // One literal serves as the operand of all three nodes, which works because nodes hold shared
  // pointers.
  auto one = std::make_shared<TIntegerLiteral>(1);
  // Each constructor is given an operator of the wrong family and reports it with a message; none
  // throws, so all three messages can be collected in construction order.
  TUnaryOp unary(Operator::Mult, one);
  TBinaryOp binary(Operator::Eq, one, one);
  TRelationalOp relational(Operator::Plus, one, one);
  EXPECT_EQ(box.Texts(), (std::vector<std::string>{"opMult is not simple unary operator",
                                                   "opEq is not a simple binary operator",
                                                   "opPlus is not relational operator"}));
}

TEST(ExpressionTest, IdentifierHookSuppliesNames) {
  Messages box;
  // The hook receives the name in upper case, so "answer" in the expression matches "ANSWER".
  // Returning null means the name is not the hook's.
  IdentifierHook hook = [](const std::string& name, const std::vector<NodePtr>& params) -> NodePtr {
    // Adding the parameter count makes the arguments visible in the result: no parameters give 42,
    // and two give 44.
    if (name == "ANSWER") return std::make_shared<TIntegerLiteral>(42 + static_cast<int64_t>(params.size()));
    return nullptr;
  };
  ValuePtr v = CompileExpression("answer + 1", kLine, false, hook);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->AsString(), "43");
  v = CompileExpression("ANSWER(1, 2)", kLine, false, hook);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->AsString(), "44");
  // SIN still resolves although this hook returns null for it, so a hook does not displace the
  // standard functions. OTHER is known to neither, which fails the operand and then the addition
  // around it.
  EXPECT_EQ(CompileExpression("SIN(1) + other", kLine, false, hook), nullptr);
  EXPECT_EQ(box.Texts(),
            (std::vector<std::string>{"Unknown Identifier OTHER", "Error Parsing Expression"}));
}

}  // namespace
}  // namespace tw::expr
