// The controls of a window: the walk, control texts, lookups by caption and by class.
#include "commands/controls/control_list.h"

#include <cstdio>

#include "commands/controls/class_words.h"
#include "interp/engine.h"

namespace tw::controls {

namespace {

// Gathers the controls below a window or an object into one flat list and searches that list.
// ControlsBelow lets the backend walk a window, but descends through an object itself with
// AddDescendants; a stop request ends either. The finders return pointers into the caller's
// vector, so it must outlive them unchanged. PressControl needs only a control's handle and asks
// the backend afresh for its actions or position.
std::string_view Trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The descendants of an object, asked child by child (objects have no walk of their own).
void AddDescendants(Engine& e, platform::Accessibility& acc, AccessibleHandle object, int depth, uint32_t fields,
                    std::vector<AccessibleInfo>& out) {
  // The limits bound the recursion if objects report each other as children. The size is tested on
  // entry only, so the children of one object may still carry the list past 100000.
  if (depth > 200 || out.size() > 100000 || e.StopRequested()) return;
  auto children = acc.Children(object, fields);
  if (!children.ok()) return;
  for (AccessibleInfo& child : children.value) {
    child.depth = depth;
    // Handle and child count are read before the move, which leaves the child's contents
    // unspecified.
    AccessibleHandle handle = child.handle;
    bool more = child.childCount > 0;
    out.push_back(std::move(child));
    if (more) AddDescendants(e, acc, handle, depth + 1, fields, out);
  }
}

}  // namespace

std::string ControlText(const AccessibleInfo& info) {
  // An editable field answers with its content even when that is empty, so a blank field never
  // shows its name instead.
  if (info.Offers(platform::kIfaceEditableText)) return info.text;
  if (!info.name.empty()) return info.name;
  return info.text;
}

std::vector<AccessibleInfo> ControlsBelow(Engine& e, uint64_t parent, uint32_t fields) {
  platform::Accessibility& acc = e.desktop().accessibility();
  std::vector<AccessibleInfo> out;
  if (platform::IsAccessibleHandle(parent)) {
    AddDescendants(e, acc, parent, 1, fields, out);
  } else if (parent != 0) {
    int turns = 0;
    auto walk = acc.Walk(parent, fields, [&] {
      // The pump runs now and then, so the stop key ends a long walk.
      if (++turns % 64 == 0) e.ProcessMessages();
      return e.StopRequested();
    });
    if (walk.ok()) out = std::move(walk.value);
  }
  LogNotes(e);
  return out;
}

const AccessibleInfo* FindByCaption(const std::vector<AccessibleInfo>& controls, std::string_view caption) {
  for (const AccessibleInfo& c : controls) {
    // Only the control's side is trimmed, so a caption written with a blank at either end matches
    // nothing.
    if (Trimmed(ControlText(c)) == caption) return &c;
  }
  return nullptr;
}

const AccessibleInfo* FindByClass(const std::vector<AccessibleInfo>& controls, std::string_view classText,
                                  int64_t instance) {
  if (instance < 1) return nullptr;
  int64_t count = 0;
  for (const AccessibleInfo& c : controls) {
    // The count rises only for controls of the class: with "Button" and the roles push button,
    // label, check box, instance 2 is the check box.
    if (ClassMatches(classText, c.role) && ++count == instance) return &c;
  }
  return nullptr;
}

bool PressControl(Engine& e, const AccessibleInfo& control) {
  platform::Accessibility& acc = e.desktop().accessibility();
  auto actions = acc.Actions(control.handle);
  if (actions.ok() && !actions.value.empty()) {
    // The order of these words outranks the control's own: for the actions "toggle" and "Click",
    // "Click" is done, passed on in its original spelling.
    for (const char* want : {"click", "press", "activate", "toggle"}) {
      for (const std::string& name : actions.value) {
        if (Lower(name) == want) return acc.DoAction(control.handle, name).ok();
      }
    }
    // A failed action returns false here; the pointer click is only for controls that offer no
    // actions.
    return acc.DoAction(control.handle, actions.value.front()).ok();
  }
  auto r = acc.Extents(control.handle);
  if (!r.ok() || r.value.width() <= 0 || r.value.height() <= 0) return false;
  platform::Pointer& p = e.desktop().pointer();
  const platform::MouseButton primary = e.mouseButtonsSwapped ? platform::MouseButton::Right : platform::MouseButton::Left;
  if (!p.MoveTo(r.value.left + r.value.width() / 2, r.value.top + r.value.height() / 2).ok()) return false;
  e.ProcessMessages();
  return p.Button(primary, true).ok() && p.Button(primary, false).ok();
}

void LogNotes(Engine& e) {
  for (const std::string& note : e.desktop().accessibility().TakeNotes()) {
    e.LogStep(note);
    // Why windows show no controls is said where a person sees it, not only in the log.
    if (note.find("accessibility turned on") == std::string::npos) std::fprintf(stderr, "tarnwick: %s\n", note.c_str());
  }
}

}  // namespace tw::controls
