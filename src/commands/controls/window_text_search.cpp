// FindWindowWithText and GetWindowText: the texts of the controls of every top-level window,
// front to back, as lines "PARENT:handle - class "title"" and "CHILD:handle - role "text"".
// Windows are walked only as far as the answer needs them.
#include <memory>

#include "commands/controls/control_list.h"
#include "commands/controls/controls_family.h"
#include "commands/desktop_ready.h"
#include "commands/regex_encodings/regex_engine.h"
#include "commands/strings_dates/text_case.h"
#include "commands/windows/window_matching.h"
#include "interp/engine.h"
#include "interp/param_split.h"

namespace tw::controls {

namespace {

// For handle 42, role push button and text OK this gives CHILD:42 - push button "OK". NewFWWT
// searches the whole entry, so a wanted text can also hit the role or the handle.
std::string ChildEntry(const AccessibleInfo& c, const std::string& text) {
  return "CHILD:" + std::to_string(c.handle) + " - " + c.role + " \"" + text + "\"";
}

// A pattern that does not compile counts as no match, and its compile error is dropped. One hit
// settles the answer.
bool RegexFinds(const std::string& pattern, const std::string& subject) {
  RegexCompileError error;
  std::unique_ptr<Regex> regex = Regex::Compile(pattern, RegexOptions{}, error);
  if (!regex) return false;
  bool hit = false;
  (void)regex->ForEachMatch(subject, [&hit](const RegexMatch&) {
    hit = true;
    return false;
  });
  return hit;
}

}  // namespace

void NewFWWT(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  std::vector<std::string> f = SplitPositional(params, 4);
  // Fields the script left out become empty strings, so the indexing below stays in range.
  f.resize(3);
  const std::string wanted = UpperText(e.GetVariable(f[0]));
  const std::string activate = f[1];
  const bool handles = e.FlagOn("WIN_USEHANDLE");
  auto top = e.desktop().windows().TopLevel();
  platform::WindowHandle parent = 0;
  std::string parentTitle;
  bool found = false;
  for (const platform::WindowInfo& w : top.value) {
    if (e.StopRequested()) break;
    // An untitled window leaves parent and parentTitle at the last titled window before it, so a
    // hit among its controls is reported under that one. Until a titled window has been seen,
    // parent is 0, which also rules out the activation at the end.
    if (!w.title.empty()) {
      parent = w.handle;
      parentTitle = w.title;
    }
    for (const AccessibleInfo& c : ControlsBelow(e, w.handle, platform::kFieldControlText)) {
      const std::string text = ControlText(c);
      if (text.empty()) continue;
      // Both sides are in upper case, so the search ignores case. An empty wanted text matches the
      // first control that has any text.
      if (UpperText(ChildEntry(c, text)).find(wanted) != std::string::npos) {
        found = true;
        break;
      }
    }
    if (found) break;
  }
  if (!found) {
    e.PutVariable(f[2], handles ? "0" : "NOT FOUND");
    return;
  }
  e.PutVariable(f[2], handles ? std::to_string(parent) : parentTitle);
  if (activate == "1" && parent != 0) windows::MakeWindowActive(e, parent);
}

void GWT(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  std::vector<std::string> f = SplitPositional(params, 2);
  f.resize(2);
  std::string title = e.GetVariable(f[0]);
  const bool handles = e.FlagOn("WIN_USEHANDLE");
  const bool regex = e.FlagOn("WIN_REGEX");
  auto top = e.desktop().windows().TopLevel();
  platform::WindowHandle parent = 0;
  std::string parentTitle;
  bool haveParent = false;
  std::string result;
  for (const platform::WindowInfo& w : top.value) {
    if (e.StopRequested()) break;
    if (!w.title.empty()) {
      // Once text has been collected, the next titled window ends the scan, so the result covers
      // one titled window and the untitled ones directly after it. A matching window without any
      // text does not end it, and a later match can still supply the result.
      if (!result.empty()) break;
      parent = w.handle;
      parentTitle = w.title;
      haveParent = true;
    }
    // Controls of a window without a title count as its predecessor's, as in the list.
    if (!haveParent) continue;
    // After a match the pattern gives way to the title it found, so the equality test below holds
    // for this window and for the untitled ones that follow it.
    if (regex && RegexFinds(title, parentTitle)) title = parentTitle;
    const bool belongs = parentTitle == title || (handles && title == std::to_string(parent));
    if (!belongs) continue;
    for (const AccessibleInfo& c : ControlsBelow(e, w.handle, platform::kFieldControlText)) {
      const std::string text = ControlText(c);
      if (text.empty()) continue;
      if (!result.empty()) result += "\r\n";
      result += text;
    }
  }
  e.PutVariable(f[1], result);
}

}  // namespace tw::controls
