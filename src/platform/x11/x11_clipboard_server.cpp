// The clipboard server: a process of its own that owns the CLIPBOARD selection and serves one
// text to every program that asks, until another program takes the clipboard. When a clipboard
// manager runs it is asked to keep a copy (it then takes the clipboard, and the server ends).
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "interp/text.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_xlib.h"

namespace tw::platform::x11 {

namespace {

using Clock = std::chrono::steady_clock;
// After losing the clipboard, transfers already under way may finish within this time.
constexpr std::chrono::seconds kFinishAfterLoss{10};

// A requestor's window may vanish in the middle of a transfer; that is no reason to stop.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

std::string Utf8ToLatin1(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    size_t len = DecodeUtf8(text, i, cp);
    if (len == 0) {
      cp = static_cast<unsigned char>(text[i]);
      len = 1;
    }
    out.push_back(cp <= 0xff ? static_cast<char>(cp) : '?');
    i += len;
  }
  return out;
}

class Server {
 public:
  Server(Display* d, std::string text) : m_d(d), m_utf8(std::make_shared<std::string>(std::move(text))) {
    m_clipboard = Intern("CLIPBOARD");
    m_targets = Intern("TARGETS");
    m_timestamp = Intern("TIMESTAMP");
    m_incr = Intern("INCR");
    m_utf8Type = Intern("UTF8_STRING");
    m_window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, m_window, PropertyChangeMask);
    long maxRequest = XExtendedMaxRequestSize(d);
    if (maxRequest == 0) maxRequest = XMaxRequestSize(d);
    m_chunk = std::min<size_t>(static_cast<size_t>(maxRequest) * 4 - 1024, 1 << 20);
  }

  // Owns the clipboard; false when the X server gave it to someone else.
  bool Own() {
    m_time = ServerTime();
    XSetSelectionOwner(m_d, m_clipboard, m_window, m_time);
    return XGetSelectionOwner(m_d, m_clipboard) == m_window;
  }

  // Asks a running clipboard manager to take a copy of what we serve.
  void OfferToManager() {
    const ::Atom manager = Intern("CLIPBOARD_MANAGER");
    if (XGetSelectionOwner(m_d, manager) == kXNone) return;
    XConvertSelection(m_d, manager, Intern("SAVE_TARGETS"), kXNone, m_window, m_time);
    XFlush(m_d);
  }

  void Serve() {
    std::optional<Clock::time_point> lostAt;
    for (;;) {
      while (XPending(m_d) > 0) {
        XEvent e;
        XNextEvent(m_d, &e);
        if (e.type == SelectionClear && e.xselectionclear.selection == m_clipboard) lostAt = Clock::now();
        else if (e.type == SelectionRequest) Answer(e.xselectionrequest);
        else if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete) Continue(e.xproperty);
      }
      if (lostAt && (m_transfers.empty() || Clock::now() - *lostAt > kFinishAfterLoss)) return;
      pollfd p{ConnectionNumber(m_d), POLLIN, 0};
      ::poll(&p, 1, lostAt ? 200 : -1);
    }
  }

 private:
  struct Transfer {
    std::shared_ptr<const std::string> data;
    ::Atom type;
    size_t offset = 0;
  };

  ::Atom Intern(const char* name) { return XInternAtom(m_d, name, False); }

  // The X server's time, read off a property change of our own window (a selection owned with
  // CurrentTime cannot be told apart from an older owner's).
  Time ServerTime() {
    const ::Atom stamp = Intern("TW_TIMESTAMP");
    XChangeProperty(m_d, m_window, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    for (;;) {
      XEvent e;
      XNextEvent(m_d, &e);
      if (e.type == PropertyNotify && e.xproperty.window == m_window && e.xproperty.atom == stamp) return e.xproperty.time;
    }
  }

  std::shared_ptr<const std::string> Latin1() {
    if (!m_latin1) m_latin1 = std::make_shared<std::string>(Utf8ToLatin1(*m_utf8));
    return m_latin1;
  }

  void Answer(const XSelectionRequestEvent& r) {
    // Clients older than the conventions of today name no property: the target is used.
    const ::Atom property = r.property == kXNone ? r.target : r.property;
    bool done = false;
    if (r.selection != m_clipboard || (r.time != CurrentTime && r.time < m_time)) {
      done = false;
    } else if (r.target == m_targets) {
      const ::Atom targets[] = {m_targets, m_timestamp, m_utf8Type, Intern("TEXT"), Intern("text/plain;charset=utf-8"),
                                XA_STRING, Intern("text/plain")};
      XChangeProperty(m_d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets), static_cast<int>(std::size(targets)));
      done = true;
    } else if (r.target == m_timestamp) {
      const long time = static_cast<long>(m_time);
      XChangeProperty(m_d, r.requestor, property, XA_INTEGER, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&time), 1);
      done = true;
    } else if (r.target == m_utf8Type || r.target == Intern("TEXT") || r.target == Intern("text/plain;charset=utf-8")) {
      done = Send(r.requestor, property, m_utf8Type, m_utf8);
    } else if (r.target == XA_STRING || r.target == Intern("text/plain")) {
      done = Send(r.requestor, property, XA_STRING, Latin1());
    }
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = m_d;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.property = done ? property : kXNone;
    reply.xselection.time = r.time;
    XSendEvent(m_d, r.requestor, False, NoEventMask, &reply);
    XFlush(m_d);
  }

  // Puts the data on the requestor's property, in pieces (INCR) when it is larger than one
  // request may carry.
  bool Send(Window requestor, ::Atom property, ::Atom type, std::shared_ptr<const std::string> data) {
    if (data->size() <= m_chunk) {
      XChangeProperty(m_d, requestor, property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(data->data()), static_cast<int>(data->size()));
      return true;
    }
    XSelectInput(m_d, requestor, PropertyChangeMask);
    const long size = static_cast<long>(data->size());
    XChangeProperty(m_d, requestor, property, m_incr, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
    m_transfers[{requestor, property}] = Transfer{std::move(data), type, 0};
    return true;
  }

  // The requestor deleted the last piece: the next one, or the empty piece that ends it.
  void Continue(const XPropertyEvent& p) {
    auto it = m_transfers.find({p.window, p.atom});
    if (it == m_transfers.end()) return;
    Transfer& t = it->second;
    const size_t n = std::min(m_chunk, t.data->size() - t.offset);
    XChangeProperty(m_d, p.window, p.atom, t.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(t.data->data() + t.offset), static_cast<int>(n));
    t.offset += n;
    if (n == 0) {
      XSelectInput(m_d, p.window, NoEventMask);
      m_transfers.erase(it);
    }
    XFlush(m_d);
  }

  Display* m_d;
  Window m_window = 0;
  Time m_time = CurrentTime;
  size_t m_chunk = 0;
  ::Atom m_clipboard, m_targets, m_timestamp, m_incr, m_utf8Type;
  std::shared_ptr<const std::string> m_utf8, m_latin1;
  std::map<std::pair<Window, ::Atom>, Transfer> m_transfers;
};

void Reply(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

int RunClipboardServer() {
  // The engine waits for this process only: the serving goes on in a child that nobody has to
  // reap, and that lives on when the engine ends.
  const pid_t child = ::fork();
  if (child < 0) {
    Reply("cannot start the clipboard server");
    return 1;
  }
  if (child > 0) return 0;

  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(0, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    Reply("cannot open the display");
    return 1;
  }
  XSetErrorHandler(IgnoreXError);
  Server server(d, std::move(text));
  if (!server.Own()) {
    Reply("another program kept the clipboard");
    return 1;
  }
  Reply("ok");
  // Nothing of the engine's is held open any more: its pipes and terminal are let go.
  const int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (null > 2) ::close(null);
  }
  server.OfferToManager();
  server.Serve();
  XCloseDisplay(d);
  return 0;
}

}  // namespace tw::platform::x11
