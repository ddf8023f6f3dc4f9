// Finding the accessible frame that shows a top-level X window, in a few pipelined calls on the
// accessibility bus (without libatspi, whose first look at an application asks it for its whole
// cache).
#pragma once

#include <dbus/dbus.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/windows.h"

namespace tw::platform::x11 {

struct FrameQuery {
  uint32_t pid = 0;  // the window's process; 0 when unknown (every application is asked)
  std::string title;
  bool haveRect = false;
  Rect rect;  // the window's frame on the screen, decorations included
};

struct FrameRef {
  std::string bus;   // the application's bus name; empty when no frame shows the window
  std::string path;  // the frame's path
};

// Among the frames of the applications of the window's process, the one with the window's
// title, the nearest in place and size when several have it. `pids` keeps the applications'
// processes (by bus name) between calls; applications that do not answer get a note.
FrameRef FindFrame(DBusConnection* bus, const FrameQuery& query, std::unordered_map<std::string, int>& pids,
                   std::vector<std::string>& notes, int timeoutMs);

}  // namespace tw::platform::x11
