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
  int children = 1;       // which windows the search covers (WF_TYPE, see TitleList)
  bool useRegex = false;  // the title is a regular expression (WIN_REGEX "1")
  bool winSleep = false;  // pause 1 ms after each comparison (WIN_SLEEP "1", waits only)

  bool operator==(const MatchSettings&) const = default;
};

// The settings window commands and the IfWindowOpen condition use: WF_TYPE and WIN_REGEX.
MatchSettings CommandMatchSettings(Engine& e);
// The same with WIN_SLEEP, for the window waits.
MatchSettings WaitMatchSettings(Engine& e);

struct MatchOutcome {
  bool found = false;
  std::string fullTitle;    // the matched window's title (see IsWindowPresent)
  bool walkedList = false;  // the title list was searched (not only the exact lookup)
};

// The matching rules over a desktop's windows, without the engine:
// - regular expression: the first listed title the pattern (case-sensitive, unanchored) finds
//   a match in; a pattern that does not compile matches nothing;
// - a text ending in "*": the text before the star occurs in a listed title, upper case on
//   both sides;
// - otherwise: a title equal to the text exactly.
// Texts without a pattern first ask the desktop for a top-level window of that title ignoring
// case; a hit counts (fullTitle = the text itself) unless the window type covers only visible
// windows and that window is hidden, which means not present.
MatchOutcome MatchWindow(platform::Windows& windows, std::string_view parm, const MatchSettings& s);
// The first listed window whose title equals `title` exactly (on its first 254 characters);
// 0 when none.
platform::WindowHandle HandleOfTitle(platform::Windows& windows, std::string_view title, int children);

// MatchWindow on the engine's desktop; pending desktop events are handled after a list search.
// On success `fullTitle` holds the matched window's complete title.
bool IsWindowPresent(Engine& e, std::string_view parm, std::string& fullTitle, const MatchSettings& s);
// HandleOfTitle on the engine's desktop; callers pass the title IsWindowPresent gave.
platform::WindowHandle HandleFromTitle(Engine& e, std::string_view title, int children);
// Brings the window to the foreground and restores it when minimised.
void MakeWindowActive(Engine& e, platform::WindowHandle window);

}  // namespace tw::windows
