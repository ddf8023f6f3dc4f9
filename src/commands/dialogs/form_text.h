// The form-text reader: "object Name: Class ... end" text into a FormObject tree.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dialogs.h"

namespace tw::dialogs {

// Bounds that keep any input harmless: a text longer than maxBytes is refused before reading,
// nesting (objects, lists, sets, collections) deeper than maxDepth is an error, and so is a text
// that makes more than maxValues objects, properties and values (so memory stays a small multiple
// of the input).
struct FormTextLimits {
  size_t maxBytes = 4u << 20;
  int maxDepth = 64;
  size_t maxValues = 200000;
};

// Where reading stopped and why; line and column count from 1 (columns in bytes).
struct FormTextError {
  size_t line = 0;
  size_t column = 0;
  std::string message;
  std::string Describe() const;  // "line 3, column 7: '=' expected"
};

// The tree that was read and, when the text is broken, the first error. On an error the tree
// keeps everything read before it (objects whose clause was cut off keep what they had), as a
// dialog keeps what was loaded up to the fault.
struct FormTextResult {
  platform::FormObject root;
  bool ok = true;
  FormTextError error;
};

// Reads one object clause (words without regard to case): `object`, `inherited` or `inline`,
// "Name: Class" (or only the class), property lines "Name.Sub = value", nested clauses and `end`.
// Values: numbers ("12", "-3", "1.5e2", "$FF"), strings ('it''s' #13#10 joined, "+" continues a
// string on the next line), identifiers (dotted allowed), [sets], (lists), {hex binary} and
// <collections of "item ... end">. Text after the outer clause's `end` is not read.
FormTextResult ReadFormText(std::string_view text, const FormTextLimits& limits = {});

// The tree as form text again, one property per line, indented by depth; reading the result
// gives the same tree (strings with control characters use #codes).
std::string WriteFormText(const platform::FormObject& root);

// Deep equality of two trees (names, classes, properties and values in order).
bool SameFormTree(const platform::FormObject& a, const platform::FormObject& b);

// The classes a dialog's form text may use (compared without regard to case).
bool IsDialogFormClass(std::string_view className);

// The first object of the tree (the root's own class is not checked) whose class a dialog cannot
// make; nullptr when every class is known.
const platform::FormObject* FindUnknownFormClass(const platform::FormObject& root);

}  // namespace tw::dialogs
