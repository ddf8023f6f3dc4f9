// The pointer of the desktop being automated: position, buttons, cursor shape, screen size.
#pragma once

#include <string>

#include "platform/status.h"

namespace tw::platform {

struct Point {
  int x = 0, y = 0;
};
struct Size {
  int width = 0, height = 0;
};

// Physical buttons: the person's button swap applies to them as it does to a real mouse.
enum class MouseButton { Left, Right, Middle };

class Pointer {
 public:
  virtual ~Pointer() = default;
  // Moves the pointer to (x, y) in pixels of the primary screen, origin top-left.
  virtual Status MoveTo(int x, int y) = 0;
  virtual Result<Point> Position() = 0;
  // Presses (down) or releases a physical button at the current position.
  virtual Status Button(MouseButton button, bool down) = 0;
  // True when the person has swapped the primary and secondary buttons.
  virtual bool ButtonsSwapped() = 0;
  // The current cursor's name in the language's names ("crIBEAM", "crNORMAL", ...), "Unknown
  // Cursor" when it is none of them; a failure when the cursor cannot be read.
  virtual Result<std::string> CursorName() = 0;
  virtual Result<Size> ScreenSize() = 0;
};

}  // namespace tw::platform
