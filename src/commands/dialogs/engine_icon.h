// The engine's own icon in the notification area while a script runs: its picture (the
// packaged icon, else the engine's drawing), its hint, its animation, and ChangeIcon.
//
// Loading the windowing toolkit for the icon would cost every script its start-up time, so the
// icon appears only once a run has lasted a second (when the display has a tray to hold it),
// or at once with the engine's first window, when the toolkit is loaded anyway. Scripts that
// end within a second never show it.
#pragma once

#include <functional>
#include <string>

#include "interp/handler_registry.h"

namespace tw::dialogs {

struct EngineIconOptions {
  bool show = false;  // false: no icon and no animation (-NOSYSTRAY, no display)
  std::string hint;
  std::string picture;  // the bytes of the packaged icon file; empty: the engine's drawing
  // Whether the display has a tray now; asked once, a second into the run.
  std::function<bool()> trayPresent;
};

// Set by start-up before the run.
void ConfigureEngineIcon(EngineIconOptions options);

// Milliseconds a run lasts before its icon appears.
inline constexpr int kEngineIconDelayMs = 1000;
// Milliseconds between the animation's frames.
inline constexpr int kEngineIconFrameMs = 1000;

}  // namespace tw::dialogs

namespace tw {
// ChangeIcon and the hooks that show and animate the engine's icon.
void RegisterEngineIconHandlers(HandlerRegistry& r);
}  // namespace tw
