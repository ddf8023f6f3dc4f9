// How window commands find their window.
#include "commands/windows/window_lookup.h"

#include "commands/windows/window_matching.h"
#include "interp/engine.h"

namespace tw::windows {

// Presence and handle come from two separate searches, which must cover the same window type, so
// both use s.children. Asking for "notepad" when only "Notepad" is listed gives present with
// handle 0, since the second search compares case exactly.
WindowLookup LookUpWindowByTitle(Engine& e, std::string_view text) {
  WindowLookup r;
  const MatchSettings s = CommandMatchSettings(e);
  std::string fullTitle;
  r.present = IsWindowPresent(e, text, fullTitle, s);
  if (r.present) r.handle = HandleFromTitle(e, fullTitle, s.children);
  return r;
}

WindowLookup LookUpWindow(Engine& e, std::string_view text) {
  if (!e.FlagOn("WIN_USEHANDLE")) return LookUpWindowByTitle(e, text);
  // The number is taken without asking the desktop, so a stale handle also counts as present and
  // fails only where it is used.
  return {true, MyStrToInt(text), true};
}

std::string NotPresentMessage(std::string_view title, std::string_view where) {
  std::string m = "Specified Window \"";
  m += title;
  m += "\" ";
  m += where;
  m += "Not Present.\r\nAny Subsequent Key Sends In Script May Cause Exceptions.";
  return m;
}

void ReportUnsupported(Engine& e, const platform::Status& s) {
  if (s.failure == platform::Failure::Unsupported) e.PerformError(s.message);
}

}  // namespace tw::windows
