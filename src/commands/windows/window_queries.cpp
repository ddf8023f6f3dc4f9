// The window commands that read: position and size, the active window and its child, handles,
// window lists, ancestors, names and the process of a window.
#include "commands/processes/process_list.h"
#include "commands/desktop_ready.h"
#include "commands/windows/title_list.h"
#include "commands/windows/window_handlers.h"
#include "commands/windows/window_lookup.h"
#include "commands/windows/window_matching.h"
#include "interp/engine.h"
#include "interp/param_split.h"

namespace tw::windows {

namespace {

using platform::WindowHandle;
using platform::WindowInfo;

// A parameter left out reads as empty text, so the handlers below run on with fewer parameters
// instead of indexing past the end of the split.
std::string Field(const std::vector<std::string>& f, size_t i) { return i < f.size() ? f[i] : std::string(); }

// GWP and GWS: the window's rectangle, its corner or its size.
void StoreFramePart(Engine& e, const std::string& params, bool corner, std::string_view where) {
  if (!DesktopReady(e)) return;
  std::vector<std::string> f = SplitPositional(params, 3);
  const std::string window = e.GetVariable(f[0]);
  WindowLookup w = LookUpWindow(e, window);
  // In handle mode the lookup is present whatever the number, so this message can only follow a
  // title search. Neither variable is touched on this path.
  if (!w.present) {
    e.PerformError(NotPresentMessage(window, where));
    return;
  }
  // Presence is the only gate, so handle 0 from an inexact title match also gets here, and both
  // variables are still written.
  const platform::Rect r = e.desktop().windows().Frame(w.handle).value;  // zeros when it fails
  e.PutVariable(Field(f, 1), std::to_string(corner ? r.left : r.width()));
  e.PutVariable(Field(f, 2), std::to_string(corner ? r.top : r.height()));
}

// GAW and GAC store a title and a rectangle: three names give the position, four the position
// and the height (in the fourth), five the position, width and height.
void StoreTitleAndFrame(Engine& e, const std::string& params, const std::string& title, const platform::Rect& r) {
  std::vector<std::string> f = SplitPositional(params, 5);
  e.PutVariable(Field(f, 0), title);
  e.PutVariable(Field(f, 1), std::to_string(r.left));
  e.PutVariable(Field(f, 2), std::to_string(r.top));
  // The fourth name changes meaning with the count. For a window 300 wide and 200 high, four names
  // put 200 in the fourth variable, while five put 300 there and 200 in the fifth.
  if (f.size() == 4) e.PutVariable(f[3], std::to_string(r.height()));
  if (f.size() == 5) {
    e.PutVariable(f[3], std::to_string(r.width()));
    e.PutVariable(f[4], std::to_string(r.height()));
  }
}

// Lines of titles (or handles, when WIN_USEHANDLE is "1"), each ending with CR LF.
std::string ListLines(Engine& e, const std::vector<WindowInfo>& windows, bool visibleOnly) {
  const bool handles = e.FlagOn("WIN_USEHANDLE");
  std::string text;
  for (const WindowInfo& w : windows) {
    // Untitled windows are dropped in handle mode too, so both forms list the same windows in the
    // same order.
    if (w.title.empty() || (visibleOnly && !w.visible)) continue;
    // Titles are cut as the searches cut them, so a line taken from this list still equals the
    // listed title in an exact match.
    text += handles ? std::to_string(w.handle) : MatchedTitle(w.title);
    text += "\r\n";
  }
  return text;
}

}  // namespace

void GetWindowCoord(Engine& e, const std::string& params) {
  StoreFramePart(e, params, true, "in GetWindowPos ");
}

void vrGetWindowSize(Engine& e, const std::string& params) {
  StoreFramePart(e, params, false, "in GetWindowSize ");
}

void vrGetActiveWindowMain(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  // GAW_TYPE "1" hands the unchanged parameters to the child variant, which stores them in the
  // same layout.
  if (e.Setting("GAW_TYPE") == "1") {
    vrGetActiveChildWindow(e, params);
    return;
  }
  platform::Windows& windows = e.desktop().windows();
  const WindowHandle front = windows.Foreground();
  // In handle mode the title variable receives the handle as decimal text. Otherwise the title is
  // stored whole, not cut to 254 characters as in the lists.
  const std::string title = e.FlagOn("WIN_USEHANDLE") ? std::to_string(front) : windows.Title(front).value;
  StoreTitleAndFrame(e, params, title, windows.Frame(front).value);
}

// The child is chosen by walk order, not by keyboard focus: the first visible descendant of the
// foreground window that has a title. When there is none, an empty title and a default rectangle
// are stored, so the variables don't keep values from an earlier call. WIN_USEHANDLE plays no part
// here.
void vrGetActiveChildWindow(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  platform::Windows& windows = e.desktop().windows();
  const WindowHandle front = windows.Foreground();
  std::string title;
  platform::Rect r;
  if (front != 0) {
    for (const WindowInfo& child : windows.Descendants(front).value) {
      // Only the child's own visible flag counts; its ancestors' state is not followed as
      // TitleList does.
      if (!child.visible || child.title.empty()) continue;
      title = child.title;
      r = windows.Frame(child.handle).value;
      break;
    }
  }
  StoreTitleAndFrame(e, params, title, r);
}

void vrGetWindowHandle(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  std::vector<std::string> f = SplitPositional(params, 2);
  // The parameter is a title even when WIN_USEHANDLE is "1", because this command is what turns a
  // title into a handle.
  WindowLookup w = LookUpWindowByTitle(e, e.GetVariable(f[0]));
  // When nothing matches, the variable keeps its old value and no error is reported. A title that
  // matched without an equal listed title stores 0.
  if (w.present) e.PutVariable(Field(f, 1), std::to_string(w.handle));
}

void vrGetWindowList(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  // The whole parameter text is the variable's name, so it is not split. Hidden windows are left
  // out.
  e.PutVariable(params, ListLines(e, e.desktop().windows().TopLevel().value, true));
}

void vrGetWindowChildList(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  std::vector<std::string> f = SplitPositional(params, 2);
  const WindowHandle parent = MyStrToInt(e.GetVariable(f[0]));
  // Hidden descendants are listed as well, unlike in the top-level list. The parent is read as a
  // handle in either mode; WIN_USEHANDLE decides only what the lines contain.
  e.PutVariable(Field(f, 1), ListLines(e, e.desktop().windows().Descendants(parent).value, false));
}

void vrGetWindowParent(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  std::vector<std::string> f = SplitPositional(params, 3);
  const WindowHandle window = MyStrToInt(e.GetVariable(f[0]));
  const std::string mode = e.GetVariable(Field(f, 1));
  // Any mode other than "1", "2" or "3", an empty one included, gives back the handle that was
  // passed in.
  WindowHandle answer = window;
  platform::Windows& windows = e.desktop().windows();
  if (mode == "1") answer = windows.Ancestor(window, platform::AncestorKind::Parent).value;
  if (mode == "2") answer = windows.Ancestor(window, platform::AncestorKind::Root).value;
  if (mode == "3") answer = windows.Ancestor(window, platform::AncestorKind::RootOwner).value;
  e.PutVariable(Field(f, 2), std::to_string(answer));
}

void vrGetWindowNames(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  std::vector<std::string> f = SplitPositional(params, 3);
  const WindowHandle window = MyStrToInt(e.GetVariable(f[0]));
  platform::Windows& windows = e.desktop().windows();
  // The first parameter is a handle whatever WIN_USEHANDLE says. Title and class name are both
  // limited to 254 characters.
  e.PutVariable(Field(f, 1), MatchedTitle(windows.Title(window).value));
  e.PutVariable(Field(f, 2), MatchedTitle(windows.ClassName(window).value));
}

void vrGetProcId(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  std::vector<std::string> f = SplitPositional(params, 3);
  WindowLookup w = LookUpWindow(e, e.GetVariable(f[0]));
  platform::WindowProcess p;
  // A window that is not found brings no message here; the default process values are stored
  // instead, so both variables are written in every case once the desktop check has passed.
  if (w.present && w.handle != 0) p = e.desktop().windows().Process(w.handle).value;
  // Without the image's path from the desktop, the process list may still know it (or at
  // least the program's name).
  if (p.imagePath.empty() && p.pid != 0) {
    // The path is preferred and the name is the fallback: an entry with an empty path and the name
    // "xterm" stores "xterm". If the process can't be read, the image stays empty while its pid is
    // still stored.
    if (std::optional<ProcessInfo> info = ReadProcess(static_cast<pid_t>(p.pid)))
      p.imagePath = info->path.empty() ? info->name : info->path;
  }
  e.PutVariable(Field(f, 1), std::to_string(p.pid));
  e.PutVariable(Field(f, 2), p.imagePath);
}

}  // namespace tw::windows
