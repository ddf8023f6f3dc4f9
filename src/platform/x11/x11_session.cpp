// The session part of the X11 backend.
#include "platform/x11/x11_session.h"


#include "platform/x11/x11_input.h"

namespace tw::platform::x11 {

namespace {

// Turns X events into two counters, one for window changes and one for the person's input, and
// switches the screen saver off and back on. The constructor looks up the atoms, widens the root
// event mask and registers OnEvent, which the connection calls and which moves both counters.
// Reading a count fetches no events itself. Input counting starts only with WatchInput, while the
// screen saver pair shares the saved settings.
class X11Session final : public Session {
 public:
  explicit X11Session(Connection& connection) : m_c(connection) {
    m_rootAtoms[0] = m_c.atom("_NET_CLIENT_LIST_STACKING");
    m_rootAtoms[1] = m_c.atom("_NET_CLIENT_LIST");
    m_rootAtoms[2] = m_c.atom("_NET_ACTIVE_WINDOW");
    m_clientAtoms[0] = m_c.atom("WM_NAME");
    m_clientAtoms[1] = m_c.atom("_NET_WM_NAME");
    m_clientAtoms[2] = m_c.atom("WM_STATE");
    m_clientAtoms[3] = m_c.atom("_NET_WM_STATE");
    // SubstructureNotifyMask brings create, destroy, map and unmap events for the root's children;
    // PropertyChangeMask brings changes of the root's own properties.
    m_c.AddRootEventMask(PropertyChangeMask | SubstructureNotifyMask);
    m_c.AddEventHandler([this](XEvent& e) { OnEvent(e); });
  }

  void Pump() override { m_c.Pump(); }
  void WaitForEvents(int timeoutMs, std::span<const int> alsoReadable) override {
    m_c.WaitForEvents(timeoutMs, alsoReadable);
  }
  uint64_t ChangeCount() override { return m_changes; }

  // Raw events reach every client that selects them on the root window, whichever window has
  // the focus, so the person's keys and pointer wake a wait without polling.
  void WatchInput() override {
    if (m_watchingInput) return;
    // Set before the extension is queried, so a failed attempt is not repeated.
    m_watchingInput = true;
    Display* d = m_c.display();
    int event = 0, error = 0, major = 2, minor = 0;
    if (!XQueryExtension(d, "XInputExtension", &m_xiOpcode, &event, &error) ||
        XIQueryVersion(d, &major, &minor) != Success) {
      // Back to -1, since XQueryExtension may have stored an opcode already; OnEvent then skips
      // its input branch and InputCount stays 0.
      m_xiOpcode = -1;
      return;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    for (int type : {XI_RawKeyPress, XI_RawKeyRelease, XI_RawButtonPress, XI_RawButtonRelease, XI_RawMotion})
      XISetMask(bits, type);
    XIEventMask mask{XIAllDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(d, m_c.root(), &mask, 1);
    XFlush(d);
    // Nonzero from here on, even before the first key, which tells callers that input is counted.
    m_inputs = 1;
  }
  uint64_t InputCount() override { return m_inputs; }

  Status GrabStopAndPauseKeys(std::function<void()> onStop, std::function<void()> onPause) override {
    return x11::GrabStopAndPauseKeys(m_c, std::move(onStop), std::move(onPause));
  }

  void WakeScreen() override {
    Display* d = m_c.display();
    XForceScreenSaver(d, ScreenSaverReset);
    int eventBase, errorBase, major, minor;
    if (XTestQueryExtension(d, &eventBase, &errorBase, &major, &minor)) {
      // Relative motion there and back: the pointer ends where the person left it.
      XTestFakeRelativeMotionEvent(d, 10, 10, CurrentTime);
      XTestFakeRelativeMotionEvent(d, -10, -10, CurrentTime);
    }
    XFlush(d);
  }

  bool DisableScreenSaver() override {
    Display* d = m_c.display();
    int timeout, interval, blanking, exposures;
    XGetScreenSaver(d, &timeout, &interval, &blanking, &exposures);
    // A timeout of 0 means the saver is already off: nothing is saved and EnableScreenSaver has
    // nothing to undo.
    if (timeout == 0) return false;
    // The first saved values win. With 600 saved, if another client then sets 300, a second call
    // turns the saver off again but EnableScreenSaver still restores 600.
    if (!m_saved) {
      m_saved = true;
      m_timeout = timeout;
      m_interval = interval;
      m_blanking = blanking;
      m_exposures = exposures;
    }
    XSetScreenSaver(d, 0, interval, blanking, exposures);
    XFlush(d);
    return true;
  }

  void EnableScreenSaver() override {
    if (!m_saved) return;
    XSetScreenSaver(m_c.display(), m_timeout, m_interval, m_blanking, m_exposures);
    XFlush(m_c.display());
    // Lets the next DisableScreenSaver save the settings in force by then.
    m_saved = false;
  }

 private:
  void OnEvent(const XEvent& e) {
    if (e.type == GenericEvent && m_xiOpcode >= 0 && e.xcookie.extension == m_xiOpcode) {
      ++m_inputs;
      return;
    }
    switch (e.type) {
      case CreateNotify:
      case DestroyNotify:
      case MapNotify:
      case UnmapNotify:
        ++m_changes;
        break;
      case PropertyNotify: {
        // The window decides which list applies: a new _NET_ACTIVE_WINDOW on the root counts, and
        // so does a new WM_NAME on a client, but a client's WM_CLASS does not.
        const Atom* begin = e.xproperty.window == m_c.root() ? m_rootAtoms : m_clientAtoms;
        const Atom* end = e.xproperty.window == m_c.root() ? m_rootAtoms + 3 : m_clientAtoms + 4;
        for (const Atom* a = begin; a != end; ++a)
          if (*a == e.xproperty.atom) {
            ++m_changes;
            break;
          }
        break;
      }
      default:
        break;
    }
  }

  Connection& m_c;
  Atom m_rootAtoms[3];
  Atom m_clientAtoms[4];
  uint64_t m_changes = 1;
  bool m_watchingInput = false;
  int m_xiOpcode = -1;
  uint64_t m_inputs = 0;  // 0 until input is watched: callers poll
  bool m_saved = false;
  int m_timeout = 0, m_interval = 0, m_blanking = 0, m_exposures = 0;
};

}  // namespace

std::unique_ptr<Session> MakeSession(Connection& connection) { return std::make_unique<X11Session>(connection); }

}  // namespace tw::platform::x11
