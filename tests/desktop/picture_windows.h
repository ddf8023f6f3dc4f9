// A real X client for the screen tests: override-redirect windows that show known pictures at
// known places. The pictures are window backgrounds, so the server redraws them by itself.
#pragma once

#include <vector>

#include "platform/x11/x11_xlib.h"

namespace tw::testing {

class PictureWindows {
 public:
  PictureWindows();  // connects to $DISPLAY
  ~PictureWindows();
  PictureWindows(const PictureWindows&) = delete;
  PictureWindows& operator=(const PictureWindows&) = delete;

  bool connected() const { return m_display != nullptr; }
  // Shows `picture` with its top-left corner at (x, y) above every other window; returns once
  // the server has drawn it.
  Window Show(int x, int y, const platform::Image& picture);
  // Replaces the picture of a window shown before (same size).
  void Repaint(Window window, const platform::Image& picture);
  void Close(Window window);
  Display* display() const { return m_display; }

 private:
  Pixmap MakePixmap(const platform::Image& picture);

  Display* m_display = nullptr;
  std::vector<std::pair<Window, Pixmap>> m_windows;
};

}  // namespace tw::testing
