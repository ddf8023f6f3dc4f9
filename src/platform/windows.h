// The windows of the desktop being automated. Backends list and act; the language's matching
// rules (title modes, window types, regular expressions, the 254-character limit) are applied
// once above them, over what they list, so every backend answers alike.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace tw::platform {

// A window's handle: on X11 the client window's id. 0 names no window.
using WindowHandle = uint64_t;

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// The part two rectangles share; empty (zero width or height) when they do not meet.
inline Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

struct WindowInfo {
  WindowHandle handle = 0;
  std::string title;      // UTF-8, complete (may be empty)
  std::string className;  // X11: the class part of WM_CLASS
  bool visible = false;   // mapped and not minimised... see Windows::TopLevel
  WindowHandle parent = 0;  // for descendants: the window they belong to
};

enum class WindowState { Restore, Maximize, Minimize };
enum class AncestorKind { Parent, Root, RootOwner };

struct WindowProcess {
  uint32_t pid = 0;        // 0 when unknown
  std::string imagePath;   // full path of the process image; empty when unknown
};

class Windows {
 public:
  virtual ~Windows() = default;
  // Top-level windows, front to back (stacking order), with their titles, classes and whether
  // they are visible (viewable and not minimised).
  virtual Result<std::vector<WindowInfo>> TopLevel() = 0;
  // Every descendant of `window` in walk order: each child followed by its own descendants.
  virtual Result<std::vector<WindowInfo>> Descendants(WindowHandle window) = 0;
  // A top-level window whose title equals `title` ignoring case, 0 when none.
  virtual WindowHandle FindByTitleIgnoringCase(const std::string& title) = 0;
  virtual bool Exists(WindowHandle window) = 0;
  virtual bool Visible(WindowHandle window) = 0;
  // True while a window that has just appeared is still being put on screen (a window manager
  // lists it before its frame is shown): it is not yet visible, and not minimised or hidden on
  // purpose. Desktops that show a window the moment it appears never settle.
  virtual bool Settling(WindowHandle) { return false; }
  virtual Result<std::string> Title(WindowHandle window) = 0;
  virtual Result<std::string> ClassName(WindowHandle window) = 0;
  // The window that has the keyboard focus (the active window), 0 when none.
  virtual WindowHandle Foreground() = 0;
  // Raises the window, gives it the focus and restores it when minimised.
  virtual Status Activate(WindowHandle window) = 0;
  virtual Status SetState(WindowHandle window, WindowState state) = 0;
  // Asks the window to close (as its close button does); the application may refuse.
  virtual Status Close(WindowHandle window) = 0;
  // The outer rectangle, decorations of the window manager included, in screen pixels.
  virtual Result<Rect> Frame(WindowHandle window) = 0;
  // Moves the outer rectangle's top-left corner to (x, y); keeps the size.
  virtual Status Move(WindowHandle window, int x, int y) = 0;
  // Sets the outer size; keeps the top-left corner.
  virtual Status Resize(WindowHandle window, int width, int height) = 0;
  virtual Result<WindowHandle> Ancestor(WindowHandle window, AncestorKind kind) = 0;
  virtual Result<WindowProcess> Process(WindowHandle window) = 0;
};

}  // namespace tw::platform
