// No desktop: every call says why nothing can be done ("No desktop: DISPLAY is not set").
#pragma once

#include <string>

#include "platform/desktop.h"
#include "platform/none/no_accessibility.h"

namespace tw::platform {

// One object plays the desktop and also its keyboard, pointer, windows, session, screen and
// clipboard: the accessors return the object itself, and only accessibility is a separate member.
// Calls that can report an error build the same NoDesktop failure from the stored text through
// Fail(). Calls with no way to report one give a neutral value such as 0 or false, or do nothing.
// WaitForEvents is the exception that still does real work, because callers rely on it to pass the
// time.
class NoDesktop final : public Desktop, Keyboard, Pointer, Windows, Session, Screen, Clipboard {
 public:
  explicit NoDesktop(std::string reason = "No desktop: DISPLAY is not set");

  Status Availability() const override;
  // Only Desktop is a public base, the other six are private. The conversion is allowed here
  // because it happens inside the class, so outside code reaches these interfaces through the
  // accessors.
  Keyboard& keyboard() override { return *this; }
  Pointer& pointer() override { return *this; }
  Windows& windows() override { return *this; }
  Session& session() override { return *this; }
  Screen& screen() override { return *this; }
  Clipboard& clipboard() override { return *this; }
  Accessibility& accessibility() override { return m_accessibility; }

  // Keyboard
  Status SendKeyEvent(uint8_t, uint8_t, uint32_t) override { return Fail(); }
  Status TypeAltCode(uint32_t) override { return Fail(); }
  Status TypeUnicodeChar(char32_t) override { return Fail(); }
  uint16_t KeyScan(char32_t) override { return kNoKey; }
  uint8_t ScanCode(uint8_t) override { return 0; }
  uint16_t KeyState(uint8_t) override { return 0; }
  Status BlockInput(bool) override { return Fail(); }
  void ReleaseHeldKeys() override {}

  // Pointer
  Status MoveTo(int, int) override { return Fail(); }
  Result<Point> Position() override { return Result<Point>::Fail(Fail()); }
  Status Button(MouseButton, bool) override { return Fail(); }
  bool ButtonsSwapped() override { return false; }
  Result<std::string> CursorName() override { return Result<std::string>::Fail(Fail()); }
  Result<Size> ScreenSize() override { return Result<Size>::Fail(Fail()); }

  // Windows
  Result<std::vector<WindowInfo>> TopLevel() override { return Result<std::vector<WindowInfo>>::Fail(Fail()); }
  Result<std::vector<WindowInfo>> Descendants(WindowHandle) override {
    return Result<std::vector<WindowInfo>>::Fail(Fail());
  }
  // There is no Status to fail with, so the handle 0 says that nothing was found; Exists answers
  // false for it as for every other handle.
  WindowHandle FindByTitleIgnoringCase(const std::string&) override { return 0; }
  bool Exists(WindowHandle) override { return false; }
  bool Visible(WindowHandle) override { return false; }
  Result<std::string> Title(WindowHandle) override { return Result<std::string>::Fail(Fail()); }
  Result<std::string> ClassName(WindowHandle) override { return Result<std::string>::Fail(Fail()); }
  WindowHandle Foreground() override { return 0; }
  Status Activate(WindowHandle) override { return Fail(); }
  Status SetState(WindowHandle, WindowState) override { return Fail(); }
  Status Close(WindowHandle) override { return Fail(); }
  Result<Rect> Frame(WindowHandle) override { return Result<Rect>::Fail(Fail()); }
  Status Move(WindowHandle, int, int) override { return Fail(); }
  Status Resize(WindowHandle, int, int) override { return Fail(); }
  Result<WindowHandle> Ancestor(WindowHandle, AncestorKind) override { return Result<WindowHandle>::Fail(Fail()); }
  Result<WindowProcess> Process(WindowHandle) override { return Result<WindowProcess>::Fail(Fail()); }

  // Session: nothing to pump; waits sleep.
  void Pump() override {}
  // A timeout of 0 or less returns at once without looking at the descriptors; poll itself would
  // take a negative one as a wait without end.
  void WaitForEvents(int timeoutMs, std::span<const int> alsoReadable = {}) override;
  uint64_t ChangeCount() override { return 0; }
  Status GrabStopAndPauseKeys(std::function<void()>, std::function<void()>) override { return Fail(); }
  void WakeScreen() override {}
  bool DisableScreenSaver() override { return false; }
  void EnableScreenSaver() override {}

  // Screen
  Result<Rect> Bounds() override { return Result<Rect>::Fail(Fail()); }
  Result<Size> PrimarySize() override { return Result<Size>::Fail(Fail()); }
  Status Capture(const Rect&, Image&) override { return Fail(); }
  Result<int64_t> PixelColour(int, int) override { return Result<int64_t>::Fail(Fail()); }
  Result<ScreenWatch> Watch(const Rect&) override { return Result<ScreenWatch>::Fail(Fail()); }
  // The count stays at 0, so comparing two readings shows no change.
  uint64_t Changes(ScreenWatch) override { return 0; }
  void Unwatch(ScreenWatch) override {}

  // Clipboard
  Result<std::optional<std::string>> Text() override { return Result<std::optional<std::string>>::Fail(Fail()); }
  Result<std::optional<std::string>> Html() override { return Result<std::optional<std::string>>::Fail(Fail()); }
  Status PutText(std::string_view) override { return Fail(); }
  bool HeldOpen() override { return false; }

 private:
  Status Fail() const { return Status::Fail(Failure::NoDesktop, m_reason); }
  std::string m_reason;
  // Must stay declared after m_reason: members are initialised in declaration order, and Fail()
  // reads m_reason here. The other way round it would read a string that is not constructed yet.
  NoAccessibility m_accessibility{Fail()};
};

}  // namespace tw::platform
