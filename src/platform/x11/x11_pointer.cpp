// The X11 pointer: XTest motion and buttons, the pointer mapping and XFixes cursor names.

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/x11/x11_cursor_names.h"
#include "platform/x11/x11_input.h"

namespace tw::platform::x11 {

namespace {

// How long a button event may wait for the server to carry it out. A window manager's
// click-to-focus grab freezes the pointer from a press until the manager lets it go, and events
// sent meanwhile are held back and delivered later: a release is then reported where the next
// motion put the pointer, and keys typed after the click reach the window before the click does.
// Normally the state changes at once; the bound only matters when a client holds a frozen grab
// for good or a person holds the same button down.
constexpr std::chrono::milliseconds kButtonPatience{2000};
// How long a motion may wait for the pointer to arrive (it cannot while a grab confines it).
constexpr std::chrono::milliseconds kMotionPatience{100};

// Polls `reached` with short, growing pauses until it holds or `patience` has passed.
template <class Reached>
bool AwaitServer(std::chrono::milliseconds patience, Reached reached) {
  using Clock = std::chrono::steady_clock;
  if (reached()) return true;
  const Clock::time_point deadline = Clock::now() + patience;
  std::chrono::microseconds pause{100};
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(pause);
    if (reached()) return true;
    pause = std::min(pause * 2, std::chrono::microseconds{2000});
  }
  return false;
}

class X11Pointer final : public Pointer {
 public:
  explicit X11Pointer(Connection& c) : m_connection(c), m_display(c.display()) {
    int event = 0, error = 0;
    m_hasXfixes = XFixesQueryExtension(m_display, &event, &error);
    if (m_hasXfixes) {
      int major = 4, minor = 0;
      XFixesQueryVersion(m_display, &major, &minor);
    }
  }

  // Returns once the pointer is at (x, y), clamped to the screen as the server clamps it.
  Status MoveTo(int x, int y) override {
    XTestFakeMotionEvent(m_display, m_connection.screen(), x, y, CurrentTime);
    XSync(m_display, False);
    ::Screen* s = ScreenOfDisplay(m_display, m_connection.screen());
    const int wantX = std::clamp(x, 0, WidthOfScreen(s) - 1), wantY = std::clamp(y, 0, HeightOfScreen(s) - 1);
    AwaitServer(kMotionPatience, [&] {
      PointerState now = Query();
      return now.x == wantX && now.y == wantY;
    });
    return Status::Ok();
  }

  Result<Point> Position() override {
    PointerState now = Query();
    if (!now.sameScreen) return Result<Point>::Fail(Failure::SystemError, "The pointer is on another screen");
    return Result<Point>::Of({now.x, now.y});
  }

  // Returns once the server has carried the event out: the button's state has changed, so the
  // press or release was delivered and a grab that froze the pointer for it has let go. The next
  // motion or key therefore cannot overtake it.
  Status Button(MouseButton button, bool down) override {
    // Physical buttons: the server applies the person's pointer mapping (a swap) to them.
    unsigned number = button == MouseButton::Left ? 1 : button == MouseButton::Middle ? 2 : 3;
    XTestFakeButtonEvent(m_display, number, down ? True : False, CurrentTime);
    XSync(m_display, False);
    const unsigned mask = LogicalButtonMask(number);
    if (mask) AwaitServer(kButtonPatience, [&] { return ((Query().mask & mask) != 0) == down; });
    return Status::Ok();
  }

  bool ButtonsSwapped() override {
    unsigned char map[32] = {};
    int n = XGetPointerMapping(m_display, map, sizeof map);
    return n >= 3 && map[0] == 3 && map[2] == 1;
  }

  Result<std::string> CursorName() override {
    if (!m_hasXfixes) return Result<std::string>::Fail(Failure::Unsupported, "The X server has no XFixes extension");
    XFixesCursorImage* image = XFixesGetCursorImage(m_display);
    if (!image) return Result<std::string>::Fail(Failure::SystemError, "Cannot read the cursor");
    std::string name = CursorNameOf(image->name ? image->name : "");
    XFree(image);
    return Result<std::string>::Of(name);
  }

  Result<Size> ScreenSize() override {
    ::Screen* s = ScreenOfDisplay(m_display, m_connection.screen());
    return Result<Size>::Of({WidthOfScreen(s), HeightOfScreen(s)});
  }

 private:
  struct PointerState {
    bool sameScreen = false;
    int x = 0, y = 0;
    unsigned mask = 0;
  };
  PointerState Query() {
    Window root, child;
    int wx, wy;
    PointerState s;
    s.sameScreen = XQueryPointer(m_display, m_connection.root(), &root, &child, &s.x, &s.y, &wx, &wy, &s.mask);
    return s;
  }

  // The state bit of the logical button a physical button is mapped to; 0 when the mapping
  // disables it or the core state has no bit for it.
  unsigned LogicalButtonMask(unsigned physical) {
    unsigned char map[32] = {};
    int n = XGetPointerMapping(m_display, map, sizeof map);
    unsigned logical = static_cast<int>(physical) <= n ? map[physical - 1] : physical;
    if (logical < 1 || logical > 5) return 0;
    return Button1Mask << (logical - 1);
  }

  Connection& m_connection;
  Display* m_display;
  bool m_hasXfixes = false;
};

}  // namespace

std::unique_ptr<Pointer> MakePointer(Connection& connection) { return std::make_unique<X11Pointer>(connection); }

}  // namespace tw::platform::x11
