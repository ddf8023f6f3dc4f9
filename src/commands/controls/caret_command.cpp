// Reading the text caret's position in the object that has the keyboard focus.
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "commands/controls/item_handlers.h"
#include "commands/desktop_ready.h"
#include "interp/engine.h"
#include "interp/param_split.h"
#include "platform/desktop.h"

namespace tw::controls {

namespace {

using platform::AccessibleHandle;

std::string Field(const std::vector<std::string>& f, size_t i) { return i < f.size() ? f[i] : std::string(); }

bool Placed(const platform::Rect& r) { return r.left > INT_MIN / 2 && r.top > INT_MIN / 2 && (r.width() > 0 || r.height() > 0); }

// Text objects show a caret when people type into them; labels and cells also answer the text
// interface (with a caret offset of 0) but show none.
bool ShowsCaret(const platform::AccessibleInfo& info) {
  return info.Offers(platform::kIfaceText) &&
         (info.Has(platform::kStateEditable) || info.Offers(platform::kIfaceEditableText) || info.role == "terminal");
}

// The caret's top-left corner on the screen: the left edge of the character after it, or the
// right edge of the one before it when it stands at the end of the text; the object's own corner
// when its text is empty.
std::optional<platform::Point> CaretPoint(platform::Accessibility& a, AccessibleHandle object) {
  platform::Result<int> offset = a.CaretOffset(object);
  if (!offset.ok() || offset.value < 0) return std::nullopt;
  platform::Result<platform::Rect> at = a.CharacterExtents(object, offset.value);
  if (at.ok() && Placed(at.value)) return platform::Point{at.value.left, at.value.top};
  if (offset.value > 0) {
    platform::Result<platform::Rect> before = a.CharacterExtents(object, offset.value - 1);
    if (before.ok() && Placed(before.value)) return platform::Point{before.value.right, before.value.top};
  }
  platform::Result<platform::Rect> box = a.Extents(object);
  if (box.ok() && Placed(box.value)) return platform::Point{box.value.left, box.value.top};
  return std::nullopt;
}

}  // namespace

// GetCaretPos>x variable,y variable,relative flag
// Screen pixels; with the flag "1" counted from the top-left corner of the foreground window's
// frame. Both variables receive "NO_CARET" when the focused object shows no caret (or nothing
// that the engine can read has the focus).
void vrGetCaretPos(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  std::vector<std::string> f = SplitPositional(params, 3);
  const std::string xName = Field(f, 0), yName = Field(f, 1);
  const bool relative = e.GetVariable(Field(f, 2)) == "1";
  platform::Accessibility& a = e.desktop().accessibility();
  std::optional<platform::Point> caret;
  platform::Result<AccessibleHandle> focused = a.Focused();
  if (focused.ok() && focused.value != 0) {
    platform::Result<platform::AccessibleInfo> info = a.Describe(focused.value, 0);
    if (info.ok() && ShowsCaret(info.value)) caret = CaretPoint(a, focused.value);
  }
  if (!caret) {
    e.PutVariable(xName, "NO_CARET");
    e.PutVariable(yName, "NO_CARET");
    return;
  }
  if (relative) {
    platform::Windows& w = e.desktop().windows();
    platform::Result<platform::Rect> frame = w.Frame(w.Foreground());
    if (frame.ok()) {
      caret->x -= frame.value.left;
      caret->y -= frame.value.top;
    }
  }
  e.PutVariable(xName, std::to_string(caret->x));
  e.PutVariable(yName, std::to_string(caret->y));
}

}  // namespace tw::controls
