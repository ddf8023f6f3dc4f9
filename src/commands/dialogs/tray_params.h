// The pure rules of the tray and pop-up menu commands: their error texts, the Boolean of
// ModTrayIcon, the menu's captions and the events a tray icon publishes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::dialogs {

inline constexpr std::string_view kAddTrayIconMissing = "Missing parameters in AddTrayIcon";
inline constexpr std::string_view kModTrayIconError = "Error in ModTrayIcon";

// "true"/"false" in any case, or a number (0 is false, any other number true); nothing for
// any other text. Blanks around the text are allowed.
std::optional<bool> ParseBoolean(std::string_view text);

// The captions of a pop-up menu: the text cut at every ";" (blanks belong to the captions);
// an empty text gives no item.
std::vector<std::string> SplitMenuItems(std::string_view text);

// True for an event a tray icon publishes (OnClick, OnDblClick, OnMouseDown, OnMouseUp,
// OnMouseMove, OnBalloonClick, OnAnimate), in any case.
bool IsTrayEvent(std::string_view event);

// "Error creating event: EVENT. REASON", the text of a binding to an event that does not exist.
std::string EventErrorText(std::string_view event, std::string_view reason);

}  // namespace tw::dialogs
