// The desktop the engine automates, behind one interface. Backends: the real X11 desktop, the
// simulated desktop (tests and dry runs) and NoDesktop (no display: nothing exists).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tw::platform {

using WindowHandle = uint64_t;

class Desktop {
 public:
  virtual ~Desktop() = default;
  // True when a real or simulated desktop is there to act on.
  virtual bool Available() const = 0;
  // Handles pending desktop events (hot keys, window changes); called by the engine's pump.
  virtual void Pump() {}
  // Whether a top-level window matches the title (window matching rules of the desktop
  // backend: trailing "*" = contains, `children` the search mode, `useRegex` a pattern).
  virtual bool IsWindowPresent(std::string_view title, int children, bool useRegex) = 0;
  // Whether the number names an existing window.
  virtual bool IsWindowHandle(WindowHandle h) = 0;
  // The current foreground window, 0 when none.
  virtual WindowHandle ForegroundWindow() = 0;
  // Releases the Shift, Ctrl and Alt keys (end of a run).
  virtual void ReleaseModifierKeys() {}
  // Whether the user has swapped the mouse buttons.
  virtual bool MouseButtonsSwapped() { return false; }
  // Start of a run: minimises a running screen saver and moves the pointer 10 pixels and back,
  // so the screen wakes up.
  virtual void WakeScreen() {}
  // Turns the screen saver off; true when it was on (the run turns it on again at its end).
  virtual bool DisableScreenSaver() { return false; }
  virtual void EnableScreenSaver() {}
};

// No display: no window exists and desktop actions do nothing.
class NoDesktop final : public Desktop {
 public:
  bool Available() const override { return false; }
  bool IsWindowPresent(std::string_view, int, bool) override { return false; }
  bool IsWindowHandle(WindowHandle) override { return false; }
  WindowHandle ForegroundWindow() override { return 0; }
};

}  // namespace tw::platform
