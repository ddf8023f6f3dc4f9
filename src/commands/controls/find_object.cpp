// FindObject: a control below a parent by class and text or instance, with its rectangle.
#include "commands/controls/class_words.h"
#include "commands/controls/control_list.h"
#include "commands/controls/controls_family.h"
#include "commands/desktop_ready.h"
#include "interp/engine.h"
#include "interp/param_split.h"

namespace tw::controls {

// Finds one control below a parent handle and writes its handle, rectangle and text to script
// variables. Of the ten parameters the first four are expanded and the last six serve as variable
// names. Text and extents are fetched with the walk, so the outputs need no further query. When
// nothing fits, an error is raised and no output is written.
void vrFindObject(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  std::vector<std::string> items = SplitDelimited(params);
  if (items.size() != 10) return;
  const uint64_t parent = MyStrToInt(e.GetVariable(items[0]));
  const std::string classText = e.GetVariable(items[1]);
  const std::string text = e.GetVariable(items[2]);
  const int64_t instance = MyStrToIntSigned(e.GetVariable(items[3]));
  std::vector<AccessibleInfo> controls = ControlsBelow(e, parent, platform::kFieldControlText | platform::kFieldExtents);
  const AccessibleInfo* found = nullptr;
  int64_t count = 0;
  for (const AccessibleInfo& c : controls) {
    if (!ClassMatches(classText, c.role)) continue;
    ++count;
    // A given text makes the instance irrelevant: the first match wins. Without one, counting
    // starts at 1, so instance 0 finds nothing.
    if (text.empty() ? count == instance : ControlText(c) == text) {
      found = &c;
      break;
    }
  }
  if (!found) {
    e.PerformError("Object not located in FindObject");
    return;
  }
  const platform::Rect& r = found->extents;
  e.PutVariable(items[4], std::to_string(found->handle));
  e.PutVariable(items[5], std::to_string(r.left));
  e.PutVariable(items[6], std::to_string(r.top));
  e.PutVariable(items[7], std::to_string(r.right));
  e.PutVariable(items[8], std::to_string(r.bottom));
  e.PutVariable(items[9], ControlText(*found));
}

}  // namespace tw::controls
