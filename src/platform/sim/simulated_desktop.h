// The simulated desktop's state and its answers to the keyboard, pointer, windows and session
// interfaces. One thread: the engine calls it from its run loop, and timed changes (windows
// that appear, close or take the focus, the stop and pause keys) are applied whenever it is
// asked, so waiting needs no thread of its own.
#pragma once

#include <chrono>
#include <map>
#include <optional>

#include "platform/sim/sim_accessibility.h"
#include "platform/sim/sim_description.h"
#include "platform/sim/sim_desktop.h"

namespace tw::platform::sim {

class SimulatedDesktop final : public SimDesktop, Keyboard, Pointer, Windows, Session, Screen, Clipboard {
 public:
  explicit SimulatedDesktop(const SimDesktopDescription& desc);

  // SimDesktop
  Status Availability() const override { return Status::Ok(); }
  Keyboard& keyboard() override { return *this; }
  Pointer& pointer() override { return *this; }
  Windows& windows() override { return *this; }
  Session& session() override { return *this; }
  Screen& screen() override { return *this; }
  Clipboard& clipboard() override { return *this; }
  Accessibility& accessibility() override { return m_accessibility; }
  void SetActionLog(std::FILE* log) override { m_log = log; }
  const std::vector<std::string>& Actions() const override { return m_actions; }
  std::string TypedText(WindowHandle window) const override;

  // Keyboard
  Status SendKeyEvent(uint8_t vk, uint8_t scan, uint32_t flags) override;
  Status TypeAltCode(uint32_t code) override;
  Status TypeUnicodeChar(char32_t codePoint) override;
  uint16_t KeyScan(char32_t ch) override;
  uint8_t ScanCode(uint8_t vk) override;
  uint16_t KeyState(uint8_t vk) override;
  Status BlockInput(bool block) override;
  void ReleaseHeldKeys() override;

  // Pointer
  Status MoveTo(int x, int y) override;
  Result<Point> Position() override;
  Status Button(MouseButton button, bool down) override;
  bool ButtonsSwapped() override { return m_swapButtons; }
  Result<std::string> CursorName() override;
  Result<Size> ScreenSize() override;

  // Windows
  Result<std::vector<WindowInfo>> TopLevel() override;
  Result<std::vector<WindowInfo>> Descendants(WindowHandle window) override;
  WindowHandle FindByTitleIgnoringCase(const std::string& title) override;
  bool Exists(WindowHandle window) override;
  bool Visible(WindowHandle window) override;
  Result<std::string> Title(WindowHandle window) override;
  Result<std::string> ClassName(WindowHandle window) override;
  WindowHandle Foreground() override;
  Status Activate(WindowHandle window) override;
  Status SetState(WindowHandle window, WindowState state) override;
  Status Close(WindowHandle window) override;
  Result<Rect> Frame(WindowHandle window) override;
  Status Move(WindowHandle window, int x, int y) override;
  Status Resize(WindowHandle window, int width, int height) override;
  Result<WindowHandle> Ancestor(WindowHandle window, AncestorKind kind) override;
  Result<WindowProcess> Process(WindowHandle window) override;

  // Session
  void Pump() override;
  void WaitForEvents(int timeoutMs, std::span<const int> alsoReadable = {}) override;
  uint64_t ChangeCount() override;
  Status GrabStopAndPauseKeys(std::function<void()> onStop, std::function<void()> onPause) override;
  void WakeScreen() override;
  bool DisableScreenSaver() override;
  void EnableScreenSaver() override;

  // Screen (sim_screen.cpp): the background with the paints due so far; windows draw nothing.
  Result<Rect> Bounds() override;
  Result<Size> PrimarySize() override;
  Status Capture(const Rect& area, Image& out) override;
  Result<int64_t> PixelColour(int x, int y) override;
  Result<ScreenWatch> Watch(const Rect& area) override;
  uint64_t Changes(ScreenWatch watch) override;
  void Unwatch(ScreenWatch watch) override;

  // Clipboard (sim_clipboard.cpp): what the description put there, then what the script puts.
  Result<std::optional<std::string>> Text() override;
  Result<std::optional<std::string>> Html() override;
  Status PutText(std::string_view text) override;
  bool HeldOpen() override;

 private:
  struct Window {
    SimWindowDescription desc;
    bool present = true;  // appeared and not closed (its ancestors must be present too)
    bool closed = false;
    SimWindowShape shape = SimWindowShape::Normal;
    SimWindowShape shapeBeforeMinimize = SimWindowShape::Normal;
    Rect rect, normalRect;  // normalRect: where Restore puts it back
    std::vector<WindowHandle> children;  // in section order
    std::string typed;
  };
  struct HeldKey {
    uint8_t vk, scan;
    uint32_t flags;
  };
  enum class TimedKind { Appear, Close, Focus, Paint };
  struct TimedChange {
    int64_t atMs;
    TimedKind kind;
    WindowHandle window;  // Paint: the index of the paint
  };

  void Record(const std::string& line);
  void RecordKey(uint8_t vk, uint8_t scan, uint32_t flags);
  void ApplyKeyEvent(uint8_t vk, uint8_t scan, uint32_t flags);
  void TypeCharacter(char32_t cp);
  void FinishAltCode();
  bool Held(uint8_t vk) const;

  int64_t ElapsedMicros() const;
  void ApplyDueChanges();
  int64_t NextDueMs() const;  // -1 when nothing more is due

  Window* Find(WindowHandle handle);  // nullptr unless present
  static Status NoSuchWindow(WindowHandle handle);
  bool IsVisible(WindowHandle handle);
  WindowInfo InfoOf(const Window& w);
  void WalkDescendants(const Window& w, std::vector<WindowInfo>& out);
  WindowHandle RootOf(WindowHandle handle);
  void BringToFront(WindowHandle handle);
  void MakeActive(Window& w);
  void Remove(Window& w);
  void FocusNextIfLost();
  void Paint(const SimPaintDescription& paint);
  bool WithinActive(WindowHandle handle);

  std::FILE* m_log = nullptr;
  std::vector<std::string> m_actions;

  Size m_screen;
  Point m_pointer;
  bool m_swapButtons;
  std::string m_cursor;
  bool m_screenSaver;
  bool m_inputBlocked = false;

  bool m_capsLock, m_numLock, m_scrollLock;
  std::vector<HeldKey> m_held;  // in press order
  bool m_altCodeOpen = false;   // Alt went down and only keypad digits followed
  std::string m_altDigits;

  std::map<WindowHandle, Window> m_windows;
  std::vector<WindowHandle> m_sectionOrder;
  std::vector<WindowHandle> m_stack;  // top-level windows, front to back
  WindowHandle m_foreground;
  uint64_t m_changes = 1;

  std::optional<std::string> m_clipboardText, m_clipboardHtml;
  Image m_pixels;  // the screen, 0x00RRGGBB
  std::vector<SimPaintDescription> m_paints;
  std::map<ScreenWatch, std::pair<Rect, uint64_t>> m_watches;  // area, changes
  ScreenWatch m_nextWatch = 1;

  std::chrono::steady_clock::time_point m_start;
  std::vector<TimedChange> m_timed;  // by time, then section order
  size_t m_nextTimed = 0;
  int64_t m_stopAtMs;
  bool m_stopFired = false;
  std::vector<int64_t> m_pauseAtMs;
  size_t m_nextPause = 0;
  std::function<void()> m_onStop, m_onPause;
  SimAccessibility m_accessibility{*this};
};

}  // namespace tw::platform::sim
