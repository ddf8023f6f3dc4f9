// The window commands that act: focus, move, resize, restore/maximise/minimise and close.
#include "commands/desktop_ready.h"
#include "commands/windows/window_handlers.h"
#include "commands/windows/window_lookup.h"
#include "commands/windows/window_matching.h"
#include "interp/engine.h"
#include "interp/param_split.h"

namespace tw::windows {

namespace {

// The window part (before the first comma) and the rest of a parameter text.
void SplitFirst(const std::string& params, std::string& first, std::string& rest) {
  std::vector<std::string> f = SplitPositional(params, 2);
  first = f[0];
  rest = f.size() > 1 ? f[1] : std::string();
}

// "x,y" (or "width,height"): the text after the window is resolved as a whole, then each of
// its two parts.
void ResolvePair(Engine& e, const std::string& text, int& a, int& b) {
  std::string first, second;
  SplitFirst(e.GetVariable(text), first, second);
  a = MyStrToIntSigned(e.GetVariable(first));
  b = MyStrToIntSigned(e.GetVariable(second));
}

void MoveOrResize(Engine& e, const std::string& params, bool move) {
  if (!DesktopReady(e)) return;
  std::string windowText, pairText;
  SplitFirst(params, windowText, pairText);
  const std::string window = e.GetVariable(windowText);
  int a = 0, b = 0;
  ResolvePair(e, pairText, a, b);
  WindowLookup w = LookUpWindow(e, window);
  if (!w.present || w.handle == 0) return;  // silent, as for any missing window here
  platform::Windows& windows = e.desktop().windows();
  ReportUnsupported(e, move ? windows.Move(w.handle, a, b) : windows.Resize(w.handle, a, b));
}

// The window a command names, found as the window commands find it; when it is not present,
// the not-present message is reported and false returned.
bool FindOrReport(Engine& e, const std::string& window, WindowLookup& w) {
  w = LookUpWindow(e, window);
  if (w.present) return true;
  e.PerformError(NotPresentMessage(window));
  return false;
}

}  // namespace

void vrSetFocus(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  const std::string window = e.GetVariable(params);
  WindowLookup w;
  if (!FindOrReport(e, window, w)) return;
  MakeWindowActive(e, w.handle);
}

void vrMoveWindow(Engine& e, const std::string& params) { MoveOrResize(e, params, true); }

void vrResizeWindow(Engine& e, const std::string& params) { MoveOrResize(e, params, false); }

void vrWindowAction(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  std::string actionText, windowText;
  SplitFirst(params, actionText, windowText);
  const int action = MyStrToIntSigned(e.GetVariable(actionText));
  const std::string window = e.GetVariable(windowText);
  WindowLookup w;
  if (!FindOrReport(e, window, w)) return;
  if (w.handle == 0) return;
  if (!w.byHandle) MakeWindowActive(e, w.handle);
  platform::Windows& windows = e.desktop().windows();
  switch (action) {
    case 0: ReportUnsupported(e, windows.SetState(w.handle, platform::WindowState::Restore)); break;
    case 1: ReportUnsupported(e, windows.SetState(w.handle, platform::WindowState::Maximize)); break;
    case 2: ReportUnsupported(e, windows.SetState(w.handle, platform::WindowState::Minimize)); break;
    case 3: ReportUnsupported(e, windows.Close(w.handle)); break;
    default: break;  // only the activation
  }
}

void vrCloseWindow(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  const std::string window = e.GetVariable(params);
  WindowLookup w;
  if (!FindOrReport(e, window, w)) return;
  if (w.handle != 0) ReportUnsupported(e, e.desktop().windows().Close(w.handle));
}

}  // namespace tw::windows
