// The X11 pointer: XTest motion and buttons, the pointer mapping and XFixes cursor names.

#include "platform/x11/x11_cursor_names.h"
#include "platform/x11/x11_input.h"

namespace tw::platform::x11 {

namespace {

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

  Status MoveTo(int x, int y) override {
    XTestFakeMotionEvent(m_display, m_connection.screen(), x, y, CurrentTime);
    XSync(m_display, False);
    return Status::Ok();
  }

  Result<Point> Position() override {
    Window root, child;
    int rx = 0, ry = 0, wx, wy;
    unsigned mask;
    if (!XQueryPointer(m_display, m_connection.root(), &root, &child, &rx, &ry, &wx, &wy, &mask))
      return Result<Point>::Fail(Failure::SystemError, "The pointer is on another screen");
    return Result<Point>::Of({rx, ry});
  }

  Status Button(MouseButton button, bool down) override {
    // Physical buttons: the server applies the person's pointer mapping (a swap) to them.
    unsigned number = button == MouseButton::Left ? 1 : button == MouseButton::Middle ? 2 : 3;
    XTestFakeButtonEvent(m_display, number, down ? True : False, CurrentTime);
    XSync(m_display, False);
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
  Connection& m_connection;
  Display* m_display;
  bool m_hasXfixes = false;
};

}  // namespace

std::unique_ptr<Pointer> MakePointer(Connection& connection) { return std::make_unique<X11Pointer>(connection); }

}  // namespace tw::platform::x11
