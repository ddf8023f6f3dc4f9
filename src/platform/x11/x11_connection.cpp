// One connection to an X server.
#include "platform/x11/x11_connection.h"

#include <poll.h>

namespace tw::platform::x11 {

namespace {
// Wraps one Xlib display: Open() makes the connection, and Pump() feeds queued events to the
// registered handlers, with WaitForEvents() to sleep between pumps. X errors take a separate path,
// since Xlib reports them through a callback: the code lands in this per-thread variable, where
// LastError() finds it. A caller therefore clears it, sends its requests, forces a round trip such
// as XSync and reads it, all on one thread.
thread_local int t_lastError = 0;

int OnXError(Display*, XErrorEvent* event) {
  t_lastError = event->error_code;
  return 0;
}
}  // namespace

std::unique_ptr<Connection> Connection::Open(const char* displayName, std::string& error) {
  Display* d = XOpenDisplay(displayName);
  if (!d) {
    error = std::string("No desktop: cannot open the X display ") + (displayName ? displayName : "(DISPLAY)");
    return nullptr;
  }
  // Xlib keeps one error handler for the whole process, and its default one prints the error and
  // exits.
  XSetErrorHandler(OnXError);
  std::unique_ptr<Connection> c(new Connection());
  c->m_display = d;
  c->m_screen = DefaultScreen(d);
  c->m_root = RootWindow(d, c->m_screen);
  c->m_name = DisplayString(d);
  return c;
}

Connection::~Connection() {
  if (m_display) XCloseDisplay(m_display);
}

Atom Connection::atom(const char* name) {
  auto it = m_atoms.find(name);
  if (it != m_atoms.end()) return it->second;
  Atom a = XInternAtom(m_display, name, False);
  m_atoms.emplace(name, a);
  return a;
}

void Connection::AddRootEventMask(long mask) {
  m_rootMask |= mask;
  XSelectInput(m_display, m_root, m_rootMask);
  XFlush(m_display);
}

bool Connection::HasWindowManager() {
  Atom check = atom("_NET_SUPPORTING_WM_CHECK");
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(m_display, m_root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) != Success)
    return false;
  // Xlib hands back format 32 items as C longs, 8 bytes each on 64-bit Linux, so the window is
  // read as an unsigned long.
  Window wm = (data && count == 1 && format == 32) ? *reinterpret_cast<unsigned long*>(data) : 0;
  if (data) XFree(data);
  if (!wm) return false;
  // A window manager that died leaves the property behind; its check window goes with it.
  ClearError();
  XWindowAttributes attributes;
  return XGetWindowAttributes(m_display, wm, &attributes) != 0;
}

void Connection::Pump() {
  while (XPending(m_display) > 0) {
    XEvent event;
    XNextEvent(m_display, &event);
    // By index: a handler may add another while it runs.
    for (size_t i = 0; i < m_handlers.size(); ++i)
      if (m_handlers[i].second) m_handlers[i].second(event);
  }
}

int Connection::AddEventHandler(EventHandler handler) {
  int id = m_nextHandlerId++;
  m_handlers.emplace_back(id, std::move(handler));
  return id;
}

void Connection::RemoveEventHandler(int id) {
  // Emptied, not erased: removal may happen while Pump() walks the list.
  for (auto& [handlerId, handler] : m_handlers)
    if (handlerId == id) handler = nullptr;
}

void Connection::WaitForEvents(int timeoutMs, std::span<const int> alsoReadable) {
  XFlush(m_display);
  // Events Xlib has already read into its queue no longer show on the socket, so poll() could
  // sleep with work waiting.
  if (XPending(m_display) > 0) return;
  pollfd one[1] = {{ConnectionNumber(m_display), POLLIN, 0}};
  std::vector<pollfd> more;
  if (!alsoReadable.empty()) {
    more.push_back(one[0]);
    for (int fd : alsoReadable) more.push_back({fd, POLLIN, 0});
  }
  pollfd* fds = more.empty() ? one : more.data();
  // A negative timeout becomes 0 and returns at once, where poll() itself would wait without
  // limit.
  poll(fds, more.empty() ? 1 : more.size(), timeoutMs < 0 ? 0 : timeoutMs);
}

int Connection::LastError() const { return t_lastError; }
void Connection::ClearError() { t_lastError = 0; }

}  // namespace tw::platform::x11
