// The form-text reader: values of every kind, nesting, bounds and error positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/dialogs/form_text.h"

namespace tw::dialogs {
namespace {

using platform::FormObject;
using platform::FormValue;
using Kind = FormValue::Kind;

// Feeds short form texts to ReadFormText and checks the tree, or the message and position of the
// error, that comes back. Good texts are checked by kind, decoded text and number of items, then
// by nesting and names. Broken ones must fail at an exact line and column and still leave the part
// already read in the result. Later tests lower the limits, send a tree through WriteFormText and
// back, and look for classes a dialog does not know. Read uses the default limits; the test of
// small limits calls ReadFormText directly.
FormTextResult Read(const std::string& text) { return ReadFormText(text); }

// The value of the root's only property, read from "object D: TForm\n  P = <value>\nend".
struct ValueCase {
  const char* value;
  Kind kind;
  const char* text;  // the decoded text (strings) or the text as written
  // Direct members only: "(1 (2 3) [x] {00})" counts 4, because the inner list is one item. A
  // collection keeps its entries in another field, so its row says 0.
  size_t items;
};

TEST(FormText, ValuesOfEveryKind) {
  const ValueCase cases[] = {
      {"12", Kind::Number, "12", 0},
      {"-3", Kind::Number, "-3", 0},
      {"1.5", Kind::Number, "1.5", 0},
      {"2.5E-3", Kind::Number, "2.5E-3", 0},
      {"$FF", Kind::Number, "$FF", 0},
      {"1.25s", Kind::Number, "1.25s", 0},
      {"'plain'", Kind::String, "plain", 0},
      {"''", Kind::String, "", 0},
      {"'it''s'", Kind::String, "it's", 0},
      {"'a'#13#10'b'", Kind::String, "a\r\nb", 0},
      {"#65#$42'c'", Kind::String, "ABc", 0},
      {"#228", Kind::String, "\xC3\xA4", 0},
      {"#$263A", Kind::String, "\xE2\x98\xBA", 0},
      {"'one' +\n    ' two' + #33", Kind::String, "one two!", 0},
      {"'caf\xC3\xA9'", Kind::String, "caf\xC3\xA9", 0},
      {"True", Kind::Identifier, "True", 0},
      {"fbOpen", Kind::Identifier, "fbOpen", 0},
      {"Form1.Edit1", Kind::Identifier, "Form1.Edit1", 0},
      {"[]", Kind::Set, "", 0},
      {"[fsBold, fsItalic]", Kind::Set, "", 2},
      {"[ akLeft ,akTop,  akRight ]", Kind::Set, "", 3},
      {"(\n 'a'\n 'b'\n 'c')", Kind::List, "", 3},
      {"()", Kind::List, "", 0},
      {"(1 (2 3) [x] {00})", Kind::List, "", 4},
      {"{00 ff\n  0A}", Kind::Binary, "00ff0A", 0},
      {"{}", Kind::Binary, "", 0},
      {"<>", Kind::Collection, "", 0},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.value);
    // The value is followed directly by a line break and "end", so a reader that takes too much or
    // too little of it fails on the closing word.
    FormTextResult r = Read(std::string("object D: TForm\n  P = ") + c.value + "\nend\n");
    ASSERT_TRUE(r.ok) << r.error.Describe();
    // This must stop the test on failure, because the next line indexes the first property.
    ASSERT_EQ(r.root.properties.size(), 1u);
    const FormValue& v = r.root.properties[0].value;
    EXPECT_EQ(v.kind, c.kind);
    // Strings are compared decoded, as UTF-8: #228 becomes the two bytes C3 A4, and #13#10 a real
    // line break. Binary data loses its blanks but keeps the case of its digits, so "00 ff" and
    // "0A" give "00ff0A".
    EXPECT_EQ(v.text, c.text);
    EXPECT_EQ(v.items.size(), c.items);
  }
}

TEST(FormText, NestedObjectsDottedNamesAndCollections) {
  FormTextResult r = Read(
      "OBJECT Dlg: TForm\r\n"
      "  Font.Name = 'Tahoma'\r\n"
      "  Font.Style = [fsBold]\r\n"
      "  Object Pages: TPageControl\r\n"
      "    object Sheet1: TTabSheet\r\n"
      "      Caption = 'One'\r\n"
      "      inline Edit1: TEdit\r\n"
      "      END\r\n"
      "    end\r\n"
      "  end\r\n"
      "  object TStatusBar\r\n"
      "    Panels = <\r\n"
      "      item\r\n"
      "        Width = 50\r\n"
      "      end\r\n"
      "      ITEM [1]\r\n"
      "        Text = 'two'\r\n"
      "        Bevel = pbNone\r\n"
      "      end>\r\n"
      "  end\r\n"
      "end\r\n");
  ASSERT_TRUE(r.ok) << r.error.Describe();
  EXPECT_EQ(r.root.name, "Dlg");
  EXPECT_EQ(r.root.className, "TForm");
  // A dotted name such as Font.Name stays one property with the dot in its name; it does not open
  // a nested object.
  ASSERT_EQ(r.root.properties.size(), 2u);
  EXPECT_EQ(r.root.properties[0].name, "Font.Name");
  ASSERT_EQ(r.root.children.size(), 2u);
  const FormObject& pages = r.root.children[0];
  EXPECT_EQ(pages.name, "Pages");
  ASSERT_EQ(pages.children.size(), 1u);
  ASSERT_EQ(pages.children[0].children.size(), 1u);
  EXPECT_EQ(pages.children[0].children[0].name, "Edit1");
  EXPECT_EQ(pages.children[0].children[0].className, "TEdit");
  const FormObject& status = r.root.children[1];
  // "object TStatusBar" has no colon, so its single word is the class and the name stays empty.
  EXPECT_EQ(status.name, "");
  EXPECT_EQ(status.className, "TStatusBar");
  const FormValue& panels = status.properties.at(0).value;
  ASSERT_EQ(panels.kind, Kind::Collection);
  // Each entry is a list of properties. The entry may be opened by a plain "item" or by one with
  // an index, "ITEM [1]", in any case.
  ASSERT_EQ(panels.collection.size(), 2u);
  EXPECT_EQ(panels.collection[0].at(0).name, "Width");
  ASSERT_EQ(panels.collection[1].size(), 2u);
  EXPECT_EQ(panels.collection[1][0].value.text, "two");
}

// Words that begin clauses can still name properties when "=" follows them.
TEST(FormText, ClauseWordsAsPropertyNames) {
  FormTextResult r = Read("object D: TForm\n  Inline = True\n  End.X = 1\n  object E: TEdit\n  end\nend");
  ASSERT_TRUE(r.ok) << r.error.Describe();
  ASSERT_EQ(r.root.properties.size(), 2u);
  EXPECT_EQ(r.root.properties[0].name, "Inline");
  EXPECT_EQ(r.root.properties[1].name, "End.X");
  // The one child shows that "object" and "end" still act as clause words after properties named
  // Inline and End.X.
  EXPECT_EQ(r.root.children.size(), 1u);
}

struct ErrorCase {
  const char* text;
  // Both count from 1. In "  Width = 12px" the digits stand in columns 11 and 12, so "bad number"
  // points at the "p" in column 13.
  size_t line, column;
  const char* message;
};

TEST(FormText, BrokenTextsSayWhere) {
  const ErrorCase cases[] = {
      {"", 1, 1, "'object' expected"},
      {"  form D: TForm\nend", 1, 3, "'object' expected"},
      {"object D: TForm\n  Caption = 'open\nend", 2, 13, "unterminated string"},
      {"object D: TForm\n  Caption 'x'\nend", 2, 11, "'=' expected"},
      {"object D: TForm\n  Width = 12px\nend", 2, 13, "bad number"},
      {"object D: TForm\n  Data = {0A0}\nend", 2, 14, "odd number of hexadecimal digits"},
      {"object D: TForm\n  Data = {0G}\nend", 2, 12, "hexadecimal digit expected"},
      {"object D: TForm\n  S = [a b]\nend", 2, 10, "',' or ']' expected"},
      {"object D: TForm\n  C = #\nend", 2, 7, "character code expected"},
      {"object D: TForm\n  C = #1114112\nend", 2, 7, "character code out of range"},
      {"object D: TForm\n  C = #55296\nend", 2, 7, "character code out of range"},
      {"object D: TForm\n  C = 'a' +\n  5\nend", 3, 3, "string expected after '+'"},
      {"object D: TForm\n  C = <\n  thing\n  end>\nend", 3, 3, "'item' expected"},
      {"object D: TForm\n  C = ", 2, 7, "value expected"},
      {"object D: TForm\n  object E: TEdit\n  end\n  Width = 3\nend", 4, 3, "'end' or 'object' expected"},
      {"object D: TForm\n  object E: TEdit\n", 3, 1, "'end' expected"},
      {"object D: TForm\n  L = ('a' 'b'\nend", 3, 4, "')' expected"},
      {"object D: TForm\n  L = ('a' 'b'", 2, 15, "')' expected"},
      {"object : TForm\nend", 1, 8, "object name or class expected"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    FormTextResult r = Read(c.text);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.message, c.message);
    EXPECT_EQ(r.error.line, c.line);
    // The column depends on the fault: an unterminated string is reported at its opening quote, an
    // odd digit count at the closing brace, and a missing part at the place where reading stopped,
    // which may be the end of the text.
    EXPECT_EQ(r.error.column, c.column);
  }
}

// A broken text keeps what was read before the fault, as a dialog keeps what was loaded.
TEST(FormText, BrokenTextKeepsWhatWasRead) {
  FormTextResult r = Read(
      "object D: TForm\n  Caption = 'Hi'\n  object E: TEdit\n    Text = 'x'\n  end\n"
      "  object L: TLabel\n    Caption = 'unterminated\n  end\nend\n");
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.root.name, "D");
  // L is in the tree although its caption broke off and its "end" was never reached, so an object
  // is kept from its opening line on.
  ASSERT_EQ(r.root.children.size(), 2u);
  EXPECT_EQ(r.root.children[0].properties.at(0).value.text, "x");
  EXPECT_EQ(r.root.children[1].name, "L");
}

TEST(FormText, BoundsHoldOnHostileInput) {
  // Deep nesting of objects and of lists stops at the depth limit with an error, not a crash.
  std::string deepObjects, deepLists = "object D: TForm\n  P = ";
  // None of these objects is closed, but the depth limit must be reported before the missing "end"
  // is.
  for (int i = 0; i < 100000; ++i) deepObjects += "object A: TPanel\n";
  deepLists += std::string(100000, '(');
  for (const std::string& text : {deepObjects, deepLists}) {
    FormTextResult r = Read(text);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.message, "nested too deeply");
  }
  // Too many values, and too long a text.
  FormTextLimits small;
  // The list below holds 200 numbers, twice what this limit allows, while its nesting stays
  // shallow, so the count alone causes the error.
  small.maxValues = 100;
  std::string many = "object D: TForm\n  P = (";
  for (int i = 0; i < 200; ++i) many += " 1";
  many += ")\nend";
  FormTextResult r = ReadFormText(many, small);
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.error.message, "too many objects and values");
  // The text read next has 19 bytes and one object, so it breaks the byte limit but not the value
  // limit still in force.
  small.maxBytes = 10;
  r = ReadFormText("object D: TForm\nend", small);
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.error.line, 1u);
}

TEST(FormText, WrittenTreeReadsTheSame) {
  const char* text =
      "object D: TForm\n  Caption = 'a'#13#10'b''c'#1\n  Font.Style = [fsBold, fsItalic]\n"
      "  L = (1 'x' (y [z]) {0A})\n  C = <\n    item\n      W = 5\n    end>\n"
      "  object E: TEdit\n    Text = ''\n  end\n  object TLabel\n  end\nend";
  // The text gathers what is hard to write back: control characters, a doubled quote, an empty
  // string, a list within a list, binary data, a collection and an object without a name.
  FormTextResult r = Read(text);
  ASSERT_TRUE(r.ok) << r.error.Describe();
  FormTextResult back = Read(WriteFormText(r.root));
  ASSERT_TRUE(back.ok) << back.error.Describe() << "\n" << WriteFormText(r.root);
  // Trees are compared, not texts, since the writer may lay out or quote the same values
  // differently.
  EXPECT_TRUE(SameFormTree(r.root, back.root));
}

TEST(FormText, DialogClasses) {
  FormTextResult r = Read(
      "object D: TSomethingElse\n  object A: tvrbutton\n  end\n  object P: TPanel\n"
      "    object X: TTreeView\n    end\n  end\nend");
  ASSERT_TRUE(r.ok);
  // The root's own class, TSomethingElse, is not reported and "tvrbutton" passes in lower case, so
  // the result is X, found one level down inside the panel.
  const FormObject* unknown = FindUnknownFormClass(r.root);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->name, "X");
  // Assigning to r replaces the tree searched before, so the earlier pointer must not be used from
  // here on.
  r = Read("object D: TForm\n  object A: TLabel\n  end\n  object B: tVRMainMenu\n  end\nend");
  EXPECT_EQ(FindUnknownFormClass(r.root), nullptr);
}

}  // namespace
}  // namespace tw::dialogs
