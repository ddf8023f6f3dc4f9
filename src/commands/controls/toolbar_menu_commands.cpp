// Pointing at a toolbar button and choosing a menu item of another program's window.
#include <climits>
#include <string>
#include <vector>

#include "commands/controls/item_handlers.h"
#include "commands/controls/item_lookup.h"
#include "commands/desktop_ready.h"
#include "commands/windows/window_lookup.h"
#include "commands/windows/window_matching.h"
#include "interp/engine.h"
#include "interp/param_split.h"
#include "interp/text.h"
#include "interp/variable_store.h"
#include "platform/desktop.h"

namespace tw::controls {

namespace {

using platform::AccessibleHandle;
using platform::AccessibleInfo;

std::string Field(const std::vector<std::string>& f, size_t i) { return i < f.size() ? f[i] : std::string(); }

// Objects scrolled away or not yet mapped report no place (toolkits give INT_MIN or an empty box).
bool OnScreen(const platform::Rect& r) { return r.width() > 0 && r.height() > 0 && r.left > INT_MIN / 2 && r.top > INT_MIN / 2; }

platform::Point Centre(const platform::Rect& r) {
  return {r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
}

// The toolbar command's window: by title without regular expressions, or by handle.
platform::WindowHandle ToolbarWindow(Engine& e, const std::string& text) {
  if (e.FlagOn("WIN_USEHANDLE")) return MyStrToInt(text);
  windows::MatchSettings s = windows::CommandMatchSettings(e);
  s.useRegex = false;
  std::string fullTitle;
  if (!windows::IsWindowPresent(e, text, fullTitle, s)) return 0;
  return windows::HandleFromTitle(e, fullTitle, s.children);
}

// A menu entry that opens a submenu: the submenu object itself (toolkits that list the menu's
// items below the entry) or the entry's one popup child (toolkits that put a menu object below
// the entry). 0 for a plain item.
AccessibleHandle SubmenuOf(platform::Accessibility& a, const AccessibleInfo& entry) {
  if (entry.role == "menu") return entry.handle;
  if (entry.childCount == 0) return 0;
  platform::Result<std::vector<AccessibleInfo>> children = a.Children(entry.handle, 0);
  if (!children.ok()) return 0;
  for (const AccessibleInfo& child : children.value) {
    if (child.role == "menu" || child.role == "popup menu") return child.handle;
  }
  return 0;
}

// Activates a menu item through its action; an item without one is clicked at its centre when it
// is on the screen, as a person would.
void ActivateItem(Engine& e, const AccessibleInfo& item) {
  platform::Accessibility& a = e.desktop().accessibility();
  platform::Result<std::vector<std::string>> actions = a.Actions(item.handle);
  if (actions.ok() && !actions.value.empty()) {
    for (const char* preferred : {"click", "press", "activate", "toggle"}) {
      for (const std::string& name : actions.value) {
        if (UpperAscii(name) == UpperAscii(preferred)) {
          (void)a.DoAction(item.handle, name);
          return;
        }
      }
    }
    (void)a.DoAction(item.handle, actions.value.front());
    return;
  }
  platform::Result<platform::Rect> box = a.Extents(item.handle);
  if (!box.ok() || !OnScreen(box.value)) return;
  const platform::Point c = Centre(box.value);
  platform::Pointer& p = e.desktop().pointer();
  if (!p.MoveTo(c.x, c.y).ok()) return;
  if (p.Button(platform::MouseButton::Left, true).ok()) (void)p.Button(platform::MouseButton::Left, false);
}

}  // namespace

// Toolbar>window,toolbar number,button number
// Both numbers count from 0; separators are buttons too. The pointer rests on the button's centre;
// the button is not clicked. A toolbar or button that is not there does nothing.
void vrToolbar(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  std::vector<std::string> f = SplitPositional(params, 3);
  const platform::WindowHandle window = ToolbarWindow(e, e.GetVariable(Field(f, 0)));
  if (window == 0) return;
  const int toolbarNumber = MyStrToIntSigned(e.GetVariable(Field(f, 1)));
  const int buttonNumber = MyStrToIntSigned(e.GetVariable(Field(f, 2)));
  const AccessibleHandle toolbar = NthControlOfRole(e, window, "tool bar", toolbarNumber);
  if (toolbar == 0 || buttonNumber < 0) return;
  platform::Accessibility& a = e.desktop().accessibility();
  platform::Result<std::vector<AccessibleInfo>> buttons = a.Children(toolbar, 0);
  if (!buttons.ok() || buttonNumber >= static_cast<int>(buttons.value.size())) return;
  platform::Result<platform::Rect> box = a.Extents(buttons.value[buttonNumber].handle);
  if (!box.ok() || !OnScreen(box.value)) return;
  const platform::Point c = Centre(box.value);
  (void)e.desktop().pointer().MoveTo(c.x, c.y);
}

// SelectMenu>window,position[,position...]
// Positions count from 0 and include separators. From the menu bar each position that names a
// submenu is entered; the first that names a plain item ends the walk and that item is chosen
// (later positions are ignored). When the last position taken names a submenu, or a position is
// beyond its menu, nothing is chosen.
void vrSelectMenu(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  std::vector<std::string> f = SplitPositional(params, SIZE_MAX);
  windows::WindowLookup w = windows::LookUpWindow(e, e.GetVariable(Field(f, 0)));
  if (!w.present || w.handle == 0) return;
  AccessibleHandle menu = NthControlOfRole(e, w.handle, "menu bar", 0);
  if (menu == 0) return;
  platform::Accessibility& a = e.desktop().accessibility();
  for (size_t i = 1; i < f.size(); ++i) {
    const int position = MyStrToIntSigned(e.GetVariable(f[i]));
    platform::Result<std::vector<AccessibleInfo>> entries = a.Children(menu, 0);
    if (!entries.ok() || position < 0 || position >= static_cast<int>(entries.value.size())) return;
    const AccessibleInfo& entry = entries.value[position];
    const AccessibleHandle submenu = SubmenuOf(a, entry);
    if (submenu == 0) {
      if (entry.role != "separator") ActivateItem(e, entry);
      return;
    }
    menu = submenu;
  }
}

}  // namespace tw::controls
