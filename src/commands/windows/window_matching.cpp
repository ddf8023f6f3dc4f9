// Finding windows by title.
#include "commands/windows/window_matching.h"

#include <chrono>
#include <thread>

#include "commands/regex_encodings/regex_engine.h"
#include "commands/strings_dates/text_case.h"
#include "commands/windows/title_list.h"
#include "interp/engine.h"

namespace tw::windows {

namespace {

void PauseAfterComparison(const MatchSettings& s) {
  if (s.winSleep) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

MatchOutcome MatchPattern(platform::Windows& windows, std::string_view pattern, const MatchSettings& s) {
  MatchOutcome r;
  r.walkedList = true;
  RegexCompileError error;
  std::unique_ptr<Regex> regex = Regex::Compile(pattern, RegexOptions{}, error);
  if (!regex) return r;
  for (ListedWindow& w : TitleList(windows, s.children)) {
    bool hit = false;
    RegexScanStatus scan = regex->ForEachMatch(w.title, [&hit](const RegexMatch&) {
      hit = true;
      return false;
    });
    (void)scan;  // a match limit hit on one title only means that title does not match
    if (hit) {
      r.found = true;
      r.fullTitle = std::move(w.title);
      return r;
    }
    PauseAfterComparison(s);
  }
  return r;
}

}  // namespace

MatchSettings CommandMatchSettings(Engine& e) {
  return {MyStrToIntSigned(e.Setting("WF_TYPE")), e.FlagOn("WIN_REGEX"), false};
}

MatchSettings WaitMatchSettings(Engine& e) {
  MatchSettings s = CommandMatchSettings(e);
  s.winSleep = e.FlagOn("WIN_SLEEP");
  return s;
}

MatchOutcome MatchWindow(platform::Windows& windows, std::string_view parm, const MatchSettings& s) {
  if (s.useRegex) return MatchPattern(windows, parm, s);
  const bool substring = !parm.empty() && parm.back() == '*';
  const std::string text(substring ? parm.substr(0, parm.size() - 1) : parm);

  MatchOutcome r;
  // An empty text would find some untitled window: untitled windows are never searched.
  if (platform::WindowHandle hit = text.empty() ? 0 : windows.FindByTitleIgnoringCase(text)) {
    if (s.children >= 2 && !windows.Visible(hit)) return r;
    r.found = true;
    r.fullTitle = text;
    return r;
  }

  r.walkedList = true;
  const std::string upperText = substring ? UpperText(text) : std::string();
  for (ListedWindow& w : TitleList(windows, s.children)) {
    const bool hit = substring ? UpperText(w.title).find(upperText) != std::string::npos : w.title == text;
    if (hit) {
      r.found = true;
      r.fullTitle = std::move(w.title);
      return r;
    }
    PauseAfterComparison(s);
  }
  return r;
}

platform::WindowHandle HandleOfTitle(platform::Windows& windows, std::string_view title, int children) {
  // Listed titles are cut to their matched part, so a longer text (the exact lookup hands its
  // text on whole) compares on that part too.
  const std::string wanted = MatchedTitle(title);
  for (const ListedWindow& w : TitleList(windows, children))
    if (w.title == wanted) return w.handle;
  return 0;
}

bool IsWindowPresent(Engine& e, std::string_view parm, std::string& fullTitle, const MatchSettings& s) {
  MatchOutcome r = MatchWindow(e.desktop().windows(), parm, s);
  // A search over the whole list takes a while; the engine stays responsive meanwhile.
  if (r.walkedList) e.ProcessMessages();
  if (r.found) fullTitle = std::move(r.fullTitle);
  return r.found;
}

platform::WindowHandle HandleFromTitle(Engine& e, std::string_view title, int children) {
  return HandleOfTitle(e.desktop().windows(), title, children);
}

void MakeWindowActive(Engine& e, platform::WindowHandle window) {
  if (window != 0) (void)e.desktop().windows().Activate(window);
}

}  // namespace tw::windows
