// The old-style dialog block: KEY=value lines into the same form tree as form text, with the
// engine-side kind of each object (old-style objects exchange values with variables by kind).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialogs.h"

namespace tw::dialogs {

// What an object is for the exchange with variables; Other objects are passed over.
enum class ObjectKind { Other, Label, BitmapButton, Edit, Memo, CheckBox, ListBox, ComboBox, RadioGroup, PageControl,
                        ProgressBar, Image };

// The kind of a new-style object: only the plain classes have one.
ObjectKind KindOfFormClass(std::string_view className);

struct OldStyleInput {
  const std::vector<std::string>* script = nullptr;  // the whole script (embedded pictures)
  size_t firstLine = 0;                              // the line after the dialog line
  std::string name;                                  // the resolved dialog name
  std::function<std::string(const std::string&)> resolve;
  std::function<bool(const std::string&)> fileExists;
  int screenWidth = 1024, screenHeight = 768;
};

struct OldStyleDialog {
  platform::FormObject form;
  std::map<std::string, ObjectKind> kinds;               // by object name, upper-cased
  std::vector<std::pair<std::string, std::string>> vars;  // variables to store (ItemIndex of radio groups)
  bool endFound = false;
  size_t nextLine = 0;  // the line after the end line, or the script's size
};

OldStyleDialog ReadOldStyleDialog(const OldStyleInput& in);

// The hex text stored under `label:` in the script (the lines after it up to the first empty
// line), "" when the script has no such label line.
std::string EmbeddedData(const std::vector<std::string>& script, const std::string& label);

// The block's end line for dialog `name`: "ENDDIA..." in any case, after leading blanks, whose
// text after its first ">" is exactly the name.
bool IsDialogEndLine(const std::string& line, const std::string& name);

}  // namespace tw::dialogs
