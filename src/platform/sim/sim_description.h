// The parsed text of a simulated desktop's description file (docs/sim-desktop.md).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pointer.h"
#include "platform/windows.h"

namespace tw::platform::sim {

enum class SimWindowShape { Normal, Minimized, Maximized };

struct SimWindowDescription {
  WindowHandle handle = 0;
  int line = 0;  // the line of the window's section, for messages
  std::string title;
  std::string className;
  int left = 0, top = 0, width = 640, height = 480;
  bool visible = true;
  SimWindowShape state = SimWindowShape::Normal;
  uint32_t pid = 0;
  bool pidGiven = false;  // a child without its own pid belongs to its parent's process
  std::string image;
  bool imageGiven = false;
  WindowHandle parent = 0;
  int64_t appearAfterMs = 0;  // 0: present from the start
  int64_t closeAfterMs = 0;   // 0: never goes by itself
  int64_t focusAfterMs = 0;   // 0: never takes the focus by itself
  bool refuseClose = false;
};

// A rectangle of one colour painted on the simulated screen, at the start or after a delay.
struct SimPaintDescription {
  int line = 0;
  int left = 0, top = 0, width = 0, height = 0;
  uint32_t colour = 0;       // a colour number: red + green * 256 + blue * 65536
  int64_t afterMs = 0;       // 0: painted from the start
};

struct SimDesktopDescription {
  Size screen{1920, 1080};
  Point pointer{0, 0};
  bool swapButtons = false;
  bool capsLock = false, numLock = false, scrollLock = false;
  std::string cursor = "crNORMAL";
  WindowHandle foreground = 0;
  bool screenSaver = false;
  int64_t stopAfterMs = 0;               // 0: the stop key is never pressed
  std::vector<int64_t> pauseAfterMs;     // each one press of the pause key
  std::vector<SimWindowDescription> windows;    // in section order
  uint32_t background = 0;                      // the screen's colour number under the paints
  std::vector<SimPaintDescription> paints;      // in section order
  std::optional<std::string> clipboardText;     // [clipboard] text=; nothing: no text offered
  std::optional<std::string> clipboardHtml;     // [clipboard] html=
};

// Reads a description; false with `error` as "line N: what is wrong" when it cannot.
bool ParseSimDesktop(const std::string& text, SimDesktopDescription& desc, std::string& error);

}  // namespace tw::platform::sim
