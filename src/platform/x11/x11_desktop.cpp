// The real X11 desktop: one connection shared by the keyboard, pointer, windows, session and screen
// parts (the clipboard keeps a connection of its own).
#include "platform/x11/x11_desktop.h"

#include "platform/x11/x11_accessibility.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x11_session.h"
#include "platform/x11/x11_windows.h"

namespace tw::platform::x11 {

namespace {

class X11Desktop final : public Desktop {
 public:
  explicit X11Desktop(std::unique_ptr<Connection> connection)
      : m_connection(std::move(connection)),
        m_session(MakeSession(*m_connection)),
        m_windows(MakeWindows(*m_connection)),
        m_keyboard(MakeKeyboard(*m_connection)),
        m_pointer(MakePointer(*m_connection)),
        m_screen(MakeScreen(*m_connection)),
        m_clipboard(MakeClipboard(*m_connection)) {}

  // The parts go before the connection they use.
  ~X11Desktop() override {
    m_accessibility.reset();
    m_clipboard.reset();
    m_screen.reset();
    m_pointer.reset();
    m_keyboard.reset();
    m_windows.reset();
    m_session.reset();
  }

  Status Availability() const override { return Status::Ok(); }
  Keyboard& keyboard() override { return *m_keyboard; }
  Pointer& pointer() override { return *m_pointer; }
  Windows& windows() override { return *m_windows; }
  Session& session() override { return *m_session; }
  Screen& screen() override { return *m_screen; }
  Clipboard& clipboard() override { return *m_clipboard; }
  // Made on the first use: the controls backend is a library of its own, loaded only by scripts
  // that reach for controls.
  Accessibility& accessibility() override {
    if (!m_accessibility) m_accessibility = MakeAccessibility(*m_windows);
    return *m_accessibility;
  }

 private:
  std::unique_ptr<Connection> m_connection;
  std::unique_ptr<Session> m_session;
  std::unique_ptr<Windows> m_windows;
  std::unique_ptr<Keyboard> m_keyboard;
  std::unique_ptr<Pointer> m_pointer;
  std::unique_ptr<Screen> m_screen;
  std::unique_ptr<Clipboard> m_clipboard;
  std::unique_ptr<Accessibility> m_accessibility;
};

}  // namespace

std::unique_ptr<Desktop> OpenX11Desktop(const char* displayName, std::string& error) {
  std::unique_ptr<Connection> connection = Connection::Open(displayName, error);
  if (!connection) return nullptr;
  return std::make_unique<X11Desktop>(std::move(connection));
}

}  // namespace tw::platform::x11
