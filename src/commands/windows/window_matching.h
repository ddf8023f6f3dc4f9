// Finding windows by title: the language's matching rules, applied once over the window lists
// every desktop backend gives, so the X11 and simulated desktops answer alike.
#pragma once

#include <string>
#include <string_view>

#include "platform/windows.h"

namespace tw {
class Engine;
}

namespace tw::windows {

struct MatchSettings {
  int children = 1;       // which windows the search covers (WF_TYPE)
  bool useRegex = false;  // the title is a regular expression (WIN_REGEX "1")
  bool winSleep = false;  // pause 1 ms after each comparison (WIN_SLEEP "1", waits only)
};

// The settings window commands and the IfWindowOpen condition use: WF_TYPE and WIN_REGEX.
MatchSettings CommandMatchSettings(Engine& e);
// The same with WIN_SLEEP, for the window waits.
MatchSettings WaitMatchSettings(Engine& e);

// Whether a window matches `parm` (already resolved); on success `fullTitle` holds the matched
// window's complete title (the search text itself when the case-insensitive exact lookup found
// it).
bool IsWindowPresent(Engine& e, std::string_view parm, std::string& fullTitle, const MatchSettings& s);
// The first window, in title-list order under the same filters, whose title equals `title`
// exactly; 0 when none.
platform::WindowHandle HandleFromTitle(Engine& e, std::string_view title, int children);
// Brings the window to the foreground and restores it when minimised.
void MakeWindowActive(Engine& e, platform::WindowHandle window);

}  // namespace tw::windows
