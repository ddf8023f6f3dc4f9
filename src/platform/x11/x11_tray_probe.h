// Whether an X display has a system tray that embeds icons (the XEmbed tray protocol).
#pragma once

#include <string>

namespace tw::platform::x11 {

// True when some client owns the tray selection of the display's default screen
// (_NET_SYSTEM_TRAY_Sn). Opens a connection of its own for the question.
bool XEmbedTrayPresent(const std::string& displayName);

}  // namespace tw::platform::x11
