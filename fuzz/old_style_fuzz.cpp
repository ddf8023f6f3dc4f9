// Fuzz target: any bytes read as the lines of an old-style dialog block. Reading never crashes
// or runs away, it stops at the block's end line, object names stay unique, and a dialog kept
// without a window takes the tree and answers for every object.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "commands/dialogs/headless_dialog.h"
#include "commands/dialogs/old_style_reader.h"
#include "interp/text.h"

#define FUZZ_CHECK(cond)       \
  do {                         \
    if (!(cond)) std::abort(); \
  } while (0)

namespace {

void Names(const tw::platform::FormObject& o, std::set<std::string>& seen) {
  for (const auto& c : o.children) {
    if (!c.name.empty()) FUZZ_CHECK(seen.insert(tw::UpperAscii(c.name)).second);
    Names(c, seen);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> lines{"Dialog>Dlg"};
  std::string cur;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(data[i]);
    }
  }
  lines.push_back(cur);
  tw::dialogs::OldStyleInput in;
  in.script = &lines;
  in.firstLine = 1;
  in.name = "Dlg";
  // A reference to a variable "%v%" resolves to a text with commas and list separators in it.
  in.resolve = [](const std::string& s) { return s == "%v%" ? std::string("a,b%CRLF%c") : s; };
  in.fileExists = [](const std::string&) { return false; };
  tw::dialogs::OldStyleDialog d = tw::dialogs::ReadOldStyleDialog(in);
  FUZZ_CHECK(d.nextLine <= lines.size());
  if (d.endFound) FUZZ_CHECK(tw::dialogs::IsDialogEndLine(lines[d.nextLine - 1], "Dlg"));
  std::set<std::string> seen;
  Names(d.form, seen);
  // Names of kinds are names of objects.
  for (const auto& [name, kind] : d.kinds) FUZZ_CHECK(seen.count(name) == 1);
  tw::dialogs::HeadlessDialog dialog(d.form);
  for (const auto& [name, className] : dialog.Objects()) {
    if (name.empty()) continue;
    FUZZ_CHECK(dialog.GetProperty(name, "Name") == name);
    (void)dialog.GetProperty(name, "Items");
    (void)dialog.GetProperty(name, "SelectedItems");
  }
  return 0;
}
