// The check every window command makes first: without a desktop it reports why, once, and the
// command does nothing else.
#pragma once

namespace tw {
class Engine;
}

namespace tw::windows {

// True when there is a desktop to act on; otherwise reports the desktop's reason ("No desktop:
// DISPLAY is not set") through PerformError and returns false.
bool DesktopReady(Engine& e);

}  // namespace tw::windows
