// Finding windows by title.
#include "commands/windows/window_matching.h"

#include "interp/engine.h"

namespace tw::windows {

MatchSettings CommandMatchSettings(Engine& e) {
  return {MyStrToIntSigned(e.Setting("WF_TYPE")), e.FlagOn("WIN_REGEX"), false};
}

MatchSettings WaitMatchSettings(Engine& e) {
  MatchSettings s = CommandMatchSettings(e);
  s.winSleep = e.FlagOn("WIN_SLEEP");
  return s;
}

// FIXME: the title list, regular expressions and the substring mode.
bool IsWindowPresent(Engine& e, std::string_view parm, std::string& fullTitle, const MatchSettings& s) {
  platform::WindowHandle h = e.desktop().windows().FindByTitleIgnoringCase(std::string(parm));
  if (h == 0) return false;
  fullTitle = parm;
  return true;
}

platform::WindowHandle HandleFromTitle(Engine& e, std::string_view title, int children) {
  return e.desktop().windows().FindByTitleIgnoringCase(std::string(title));
}

void MakeWindowActive(Engine& e, platform::WindowHandle window) { (void)e.desktop().windows().Activate(window); }

}  // namespace tw::windows
