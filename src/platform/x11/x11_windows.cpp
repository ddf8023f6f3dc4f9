// The windows part of the X11 backend: EWMH lists and actions over a cache of the managed
// clients' titles, classes and states that PropertyNotify keeps current.
#include "platform/x11/x11_windows.h"

#include <locale.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <thread>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "interp/text.h"

namespace tw::platform::x11 {

namespace {

// Titles and lists longer than this (in 32-bit units) are cut; 256 KB is far beyond any title.
constexpr uint32_t kPropertyLongs = 1u << 16;
// How long an action waits for the window manager to carry it out before it says it did not.
constexpr int kSettleMs = 1000;

struct Property {
  bool present = false;
  xcb_atom_t type = 0;
  uint8_t format = 0;
  std::string bytes;

  std::vector<uint32_t> Longs() const {
    std::vector<uint32_t> v;
    if (format != 32 || bytes.size() < 4) return v;
    v.resize(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
  }
};

// How long after a window first appears in the list it counts as still being put on screen
// while it is not yet viewable (see Settling).
constexpr std::chrono::milliseconds kNewWindowSettle{2000};
// How often windows that are mapped but not viewable are asked about again.
constexpr std::chrono::milliseconds kViewableRecheck{250};
// _NET_WM_DESKTOP of a window on every workspace, and of one whose workspace is not known.
constexpr uint32_t kAllDesktops = 0xFFFFFFFFu;

struct Client {
  std::string netName, wmName, className;
  bool hasNetName = false;
  bool mapped = false;    // the client window itself is mapped
  bool viewable = false;  // ... and so is every ancestor: the frame the window manager put it in
  bool netHidden = false, iconic = false;
  uint32_t desktop = kAllDesktops;  // the workspace the window is on
  bool titleDirty = false, classDirty = false, stateDirty = false, viewableDirty = false;
  std::chrono::steady_clock::time_point firstSeen{};

  const std::string& Title() const { return hasNetName && !netName.empty() ? netName : wmName; }
  // Still being put on screen: listed, on the current workspace, neither minimised nor hidden,
  // not yet viewable.
  bool Settling(std::chrono::steady_clock::time_point now, uint32_t currentDesktop) const {
    return !viewable && !netHidden && !iconic && (desktop == kAllDesktops || desktop == currentDesktop) &&
           now - firstSeen < kNewWindowSettle;
  }
  // Mapped and neither minimised nor hidden. A window on another workspace counts (its frame is
  // hidden, the window is not); a new one only once it is on screen.
  bool Visible(std::chrono::steady_clock::time_point now, uint32_t currentDesktop) const {
    return mapped && !netHidden && !iconic && !Settling(now, currentDesktop);
  }
};

std::string Latin1ToUtf8(std::string_view s) {
  std::string out;
  for (unsigned char c : s) AppendUtf8(out, c);
  return out;
}

std::string Lowered(const std::string& s) {
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  std::string out;
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = 0;
    size_t n = DecodeUtf8(s, i, cp);
    if (n == 0) {
      cp = static_cast<unsigned char>(s[i]);
      n = 1;
    }
    i += n;
    AppendUtf8(out, utf8 ? static_cast<uint32_t>(towlower_l(static_cast<wint_t>(cp), utf8))
                         : static_cast<uint32_t>(towlower(static_cast<wint_t>(cp))));
  }
  return out;
}

class X11Windows final : public Windows {
 public:
  explicit X11Windows(Connection& connection)
      : m_c(connection), m_d(connection.display()), m_xcb(XGetXCBConnection(connection.display())) {
    m_netClientListStacking = m_c.atom("_NET_CLIENT_LIST_STACKING");
    m_netClientList = m_c.atom("_NET_CLIENT_LIST");
    m_netActive = m_c.atom("_NET_ACTIVE_WINDOW");
    m_netWmName = m_c.atom("_NET_WM_NAME");
    m_netWmState = m_c.atom("_NET_WM_STATE");
    m_netHidden = m_c.atom("_NET_WM_STATE_HIDDEN");
    m_netMaxVert = m_c.atom("_NET_WM_STATE_MAXIMIZED_VERT");
    m_netMaxHorz = m_c.atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    m_netSupportingWmCheck = m_c.atom("_NET_SUPPORTING_WM_CHECK");
    m_wmState = m_c.atom("WM_STATE");
    m_netWmDesktop = m_c.atom("_NET_WM_DESKTOP");
    m_netCurrentDesktop = m_c.atom("_NET_CURRENT_DESKTOP");
    m_compoundText = m_c.atom("COMPOUND_TEXT");
    m_c.AddRootEventMask(PropertyChangeMask | SubstructureNotifyMask);
    m_c.AddEventHandler([this](XEvent& e) { OnEvent(e); });
    m_hasWm = m_c.HasWindowManager();
  }

  Result<std::vector<WindowInfo>> TopLevel() override {
    Refresh();
    std::vector<WindowInfo> list;
    list.reserve(m_stack.size());
    const auto now = std::chrono::steady_clock::now();
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
      auto c = m_clients.find(*it);
      if (c == m_clients.end()) continue;
      list.push_back({*it, c->second.Title(), c->second.className, c->second.Visible(now, m_currentDesktop), 0});
    }
    return Result<std::vector<WindowInfo>>::Of(std::move(list));
  }

  Result<std::vector<WindowInfo>> Descendants(WindowHandle window) override {
    Window w = 0;
    if (!ToWindow(window, w) || !Exists(window)) return Result<std::vector<WindowInfo>>::Fail(NoSuchWindow(window));
    std::vector<WindowInfo> out;
    AddDescendants(w, out, 0);
    return Result<std::vector<WindowInfo>>::Of(std::move(out));
  }

  WindowHandle FindByTitleIgnoringCase(const std::string& title) override {
    Refresh();
    std::string wanted = Lowered(title);
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
      auto c = m_clients.find(*it);
      if (c != m_clients.end() && Lowered(c->second.Title()) == wanted) return *it;
    }
    return 0;
  }

  bool Exists(WindowHandle window) override {
    Window w = 0;
    if (!ToWindow(window, w)) return false;
    xcb_get_window_attributes_reply_t* r =
        xcb_get_window_attributes_reply(m_xcb, xcb_get_window_attributes(m_xcb, w), nullptr);
    bool exists = r != nullptr;
    free(r);
    return exists;
  }

  bool Settling(WindowHandle window) override {
    Window w = 0;
    if (!ToWindow(window, w) || !m_hasWm) return false;
    Refresh();
    const Client* c = Cached(w);
    return c && c->Settling(std::chrono::steady_clock::now(), m_currentDesktop);
  }

  bool Visible(WindowHandle window) override {
    Window w = 0;
    if (!ToWindow(window, w)) return false;
    Refresh();
    if (const Client* c = Cached(w)) return c->Visible(std::chrono::steady_clock::now(), m_currentDesktop);
    xcb_get_window_attributes_reply_t* r =
        xcb_get_window_attributes_reply(m_xcb, xcb_get_window_attributes(m_xcb, w), nullptr);
    bool visible = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    free(r);
    return visible;
  }

  Result<std::string> Title(WindowHandle window) override {
    Window w = 0;
    if (!ToWindow(window, w)) return Result<std::string>::Fail(NoSuchWindow(window));
    Refresh();
    if (const Client* c = Cached(w)) return Result<std::string>::Of(c->Title());
    auto net = Ask(w, m_netWmName);
    auto plain = Ask(w, XA_WM_NAME);
    auto attributes = xcb_get_window_attributes(m_xcb, w);
    Property n = Take(net), p = Take(plain);
    xcb_get_window_attributes_reply_t* r = xcb_get_window_attributes_reply(m_xcb, attributes, nullptr);
    bool exists = r != nullptr;
    free(r);
    if (!exists) return Result<std::string>::Fail(NoSuchWindow(window));
    return Result<std::string>::Of(n.present && !n.bytes.empty() ? n.bytes : TextOf(p));
  }

  Result<std::string> ClassName(WindowHandle window) override {
    Window w = 0;
    if (!ToWindow(window, w)) return Result<std::string>::Fail(NoSuchWindow(window));
    Refresh();
    if (const Client* c = Cached(w)) return Result<std::string>::Of(c->className);
    auto cls = Ask(w, XA_WM_CLASS);
    auto attributes = xcb_get_window_attributes(m_xcb, w);
    Property p = Take(cls);
    xcb_get_window_attributes_reply_t* r = xcb_get_window_attributes_reply(m_xcb, attributes, nullptr);
    bool exists = r != nullptr;
    free(r);
    if (!exists) return Result<std::string>::Fail(NoSuchWindow(window));
    return Result<std::string>::Of(ClassOf(p));
  }

  WindowHandle Foreground() override {
    if (!m_hasWm) {
      Window focus = 0;
      int revert = 0;
      XGetInputFocus(m_d, &focus, &revert);
      return focus == kXNone || focus == PointerRoot ? 0 : focus;
    }
    Refresh();
    return m_active;
  }

  Status Activate(WindowHandle window) override {
    Window w = 0;
    if (!ToWindow(window, w) || !Exists(window)) return NoSuchWindow(window);
    if (!m_hasWm) {
      XMapRaised(m_d, w);
      XSetInputFocus(m_d, w, RevertToParent, CurrentTime);
      XSync(m_d, False);
      return Status::Ok();
    }
    // A minimised window is mapped again (ICCCM's way out of the iconic state), then activated
    // as a pager would ask (source 2), which the window manager's focus-stealing rules allow.
    if (IsMinimized(w)) XMapRaised(m_d, w);
    SendToRoot(w, m_netActive, 2, CurrentTime, 0);
    XRaiseWindow(m_d, w);
    XFlush(m_d);
    // The server's values, not the cache: an event still on its way could make a stale cache
    // answer yes before the window manager has acted. The active-window property can change
    // before the input focus does (a client that takes the focus itself sets it on its own), and
    // keys follow the focus: the wait lasts until both say so. A window that never takes the
    // focus (no input hint) is active all the same.
    if (WaitUntil([&] { return ActiveOnServer() == w && FocusWithin(w); })) return Status::Ok();
    if (ActiveOnServer() == w) return Status::Ok();
    return Status::Fail(Failure::SystemError, "the window manager did not activate window " + std::to_string(w));
  }

  Status SetState(WindowHandle window, WindowState state) override {
    Window w = 0;
    if (!ToWindow(window, w) || !Exists(window)) return NoSuchWindow(window);
    if (!m_hasWm) {
      if (state != WindowState::Restore)
        return Status::Fail(Failure::Unsupported, "no window manager runs: windows cannot be maximised or minimised");
      XMapWindow(m_d, w);
      XFlush(m_d);
      return Status::Ok();
    }
    bool done = false;
    switch (state) {
      case WindowState::Restore:
        SendToRoot(w, m_netWmState, 0 /* remove */, m_netMaxVert, m_netMaxHorz, 2);
        if (IsMinimized(w)) {
          XMapWindow(m_d, w);
          SendToRoot(w, m_netActive, 2, CurrentTime, 0);
        }
        XFlush(m_d);
        done = WaitUntil([&] {
          StateFlags s = ReadState(w);
          return !s.maxVert && !s.maxHorz && !s.hidden;
        });
        if (done) AwaitSteadyFrame(w);
        break;
      case WindowState::Maximize:
        if (IsMinimized(w)) XMapWindow(m_d, w);
        SendToRoot(w, m_netWmState, 1 /* add */, m_netMaxVert, m_netMaxHorz, 2);
        XFlush(m_d);
        done = WaitUntil([&] {
          StateFlags s = ReadState(w);
          return s.maxVert && s.maxHorz && !s.hidden;
        });
        if (done) AwaitSteadyFrame(w);
        break;
      case WindowState::Minimize:
        XIconifyWindow(m_d, w, m_c.screen());
        XFlush(m_d);
        done = WaitUntil([&] { return ReadState(w).hidden; });
        break;
    }
    if (!done)
      return Status::Fail(Failure::SystemError, "the window manager did not change the state of window " + std::to_string(w));
    return Status::Ok();
  }

  Status Close(WindowHandle window) override {
    Window w = 0;
    if (!ToWindow(window, w) || !Exists(window)) return NoSuchWindow(window);
    if (m_hasWm) {
      SendToRoot(w, m_c.atom("_NET_CLOSE_WINDOW"), CurrentTime, 2, 0);
      XFlush(m_d);
      return Status::Ok();
    }
    Atom deleteWindow = m_c.atom("WM_DELETE_WINDOW");
    Atom* protocols = nullptr;
    int count = 0;
    bool accepts = false;
    if (XGetWMProtocols(m_d, w, &protocols, &count)) {
      accepts = std::find(protocols, protocols + count, deleteWindow) != protocols + count;
      XFree(protocols);
    }
    if (!accepts) return Status::Fail(Failure::Unsupported, "window " + std::to_string(w) + " accepts no close request");
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = m_c.atom("WM_PROTOCOLS");
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(deleteWindow);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_d, w, False, NoEventMask, &e);
    XFlush(m_d);
    return Status::Ok();
  }

  Result<Rect> Frame(WindowHandle window) override {
    Window w = 0;
    if (!ToWindow(window, w)) return Result<Rect>::Fail(NoSuchWindow(window));
    Rect r;
    if (!ReadFrame(w, r)) return Result<Rect>::Fail(NoSuchWindow(window));
    return Result<Rect>::Of(r);
  }

  // With a window manager the request names the frame's top-left corner (north-west gravity,
  // as a plain configure request of most clients does); without one the client is the frame.
  // A static-gravity request (the client's own corner) would move the frame to the same place,
  // but some window managers keep that corner as the frame's and put a window restored from
  // maximised off by the decorations. Window managers differ in how they read such requests:
  // when the frame ends elsewhere, one more request corrects by the difference.
  Status Move(WindowHandle window, int x, int y) override {
    Window w = 0;
    Rect before;
    if (!ToWindow(window, w) || !ReadFrame(w, before)) return NoSuchWindow(window);
    if (before.left == x && before.top == y) return Status::Ok();
    int askX = x, askY = y;
    Status s = Status::Ok();
    for (int attempt = 0; attempt < 2; ++attempt) {
      RequestMove(w, askX, askY);
      Rect start = before;
      if (attempt > 0 && !ReadFrame(w, start)) return NoSuchWindow(window);
      s = Settle(w, start, [&](const Rect& r) { return r.left == x && r.top == y; });
      Rect now;
      if (!s.ok() || !ReadFrame(w, now) || (now.left == x && now.top == y)) break;
      askX += x - now.left;
      askY += y - now.top;
    }
    return s;
  }

  Status Resize(WindowHandle window, int width, int height) override {
    Window w = 0;
    Rect before;
    if (!ToWindow(window, w) || !ReadFrame(w, before)) return NoSuchWindow(window);
    if (before.width() == width && before.height() == height) return Status::Ok();
    Extents e = ReadExtents(w);
    int clientWidth = std::max(1, width - e.left - e.right);
    int clientHeight = std::max(1, height - e.top - e.bottom);
    if (m_hasWm)
      SendToRoot(w, m_c.atom("_NET_MOVERESIZE_WINDOW"), NorthWestGravity | 1 << 10 | 1 << 11 | 2 << 12, 0, 0,
                 clientWidth, clientHeight);
    else
      XResizeWindow(m_d, w, static_cast<unsigned>(clientWidth), static_cast<unsigned>(clientHeight));
    XFlush(m_d);
    // Size increments (terminals) may round the size: any change of the frame ends the wait.
    Status s = Settle(w, before, [&](const Rect& r) { return r.width() == width && r.height() == height; });
    Rect now;
    // The top-left corner stays; a window manager that moved it gets it back.
    if (s.ok() && ReadFrame(w, now) && (now.left != before.left || now.top != before.top))
      s = Move(window, before.left, before.top);
    return s;
  }

  Result<WindowHandle> Ancestor(WindowHandle window, AncestorKind kind) override {
    Window w = 0;
    if (!ToWindow(window, w) || !Exists(window)) return Result<WindowHandle>::Fail(NoSuchWindow(window));
    if (kind == AncestorKind::Parent) {
      Window root = 0, parent = 0;
      if (!QueryParent(w, root, parent)) return Result<WindowHandle>::Fail(NoSuchWindow(window));
      return Result<WindowHandle>::Of(parent);
    }
    Window top = TopLevelOf(w);
    if (kind == AncestorKind::Root) return Result<WindowHandle>::Of(top);
    // The owner chain: WM_TRANSIENT_FOR up to a window that has none (bounded against loops).
    std::unordered_set<Window> seen{top};
    for (;;) {
      Window owner = 0;
      if (!XGetTransientForHint(m_d, top, &owner) || owner == 0 || owner == m_c.root() || !seen.insert(owner).second)
        break;
      top = TopLevelOf(owner);
      if (!seen.insert(top).second && top != owner) break;
    }
    return Result<WindowHandle>::Of(top);
  }

  Result<WindowProcess> Process(WindowHandle window) override {
    Window w = 0;
    if (!ToWindow(window, w) || !Exists(window)) return Result<WindowProcess>::Fail(NoSuchWindow(window));
    WindowProcess p;
    std::vector<uint32_t> pid = Take(Ask(w, m_c.atom("_NET_WM_PID"))).Longs();
    if (!pid.empty()) p.pid = pid[0];
    if (p.pid == 0) p.pid = PidFromServer(w);
    if (p.pid != 0) {
      char path[4096];
      std::string link = "/proc/" + std::to_string(p.pid) + "/exe";
      ssize_t n = readlink(link.c_str(), path, sizeof path);
      if (n > 0) p.imagePath.assign(path, static_cast<size_t>(n));
    }
    return Result<WindowProcess>::Of(std::move(p));
  }

 private:
  struct StateFlags {
    bool hidden = false, maxVert = false, maxHorz = false;
  };
  struct Extents {
    int left = 0, right = 0, top = 0, bottom = 0;
  };

  static bool ToWindow(WindowHandle handle, Window& w) {
    if (handle == 0 || handle > 0xFFFFFFFFu) return false;
    w = static_cast<Window>(handle);
    return true;
  }
  static Status NoSuchWindow(WindowHandle handle) {
    return Status::Fail(Failure::NoSuchWindow, "no window has the handle " + std::to_string(handle));
  }

  const Client* Cached(Window w) const {
    auto it = m_clients.find(w);
    return it == m_clients.end() ? nullptr : &it->second;
  }

  xcb_get_property_cookie_t Ask(Window w, Atom property) {
    return xcb_get_property(m_xcb, 0, static_cast<xcb_window_t>(w), static_cast<xcb_atom_t>(property),
                            XCB_GET_PROPERTY_TYPE_ANY, 0, kPropertyLongs);
  }
  Property Take(xcb_get_property_cookie_t cookie) {
    Property p;
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* r = xcb_get_property_reply(m_xcb, cookie, &error);
    free(error);
    if (!r) return p;
    if (r->type != XCB_NONE) {
      p.present = true;
      p.type = r->type;
      p.format = r->format;
      p.bytes.assign(static_cast<const char*>(xcb_get_property_value(r)),
                     static_cast<size_t>(xcb_get_property_value_length(r)));
    }
    free(r);
    return p;
  }

  // WM_NAME may be Latin-1 (STRING), UTF-8 or compound text.
  std::string TextOf(const Property& p) {
    if (!p.present || p.format != 8) return {};
    if (p.type == XA_STRING) return Latin1ToUtf8(p.bytes);
    if (p.type == m_compoundText) {
      XTextProperty text{reinterpret_cast<unsigned char*>(const_cast<char*>(p.bytes.data())),
                         static_cast<Atom>(p.type), 8, p.bytes.size()};
      char** list = nullptr;
      int count = 0;
      std::string out;
      if (Xutf8TextPropertyToTextList(m_d, &text, &list, &count) >= Success && list) {
        for (int i = 0; i < count; ++i) out += list[i];
        XFreeStringList(list);
      }
      return out;
    }
    return BytesToUtf8(p.bytes);
  }
  static std::string ClassOf(const Property& p) {
    // "instance\0class\0": the class part.
    size_t nul = p.bytes.find('\0');
    if (nul == std::string::npos) return {};
    std::string cls = p.bytes.substr(nul + 1);
    size_t end = cls.find('\0');
    if (end != std::string::npos) cls.resize(end);
    return BytesToUtf8(cls);
  }
  void ApplyState(Client& c, const Property& netState, const Property& wmState, const Property& desktop) {
    std::vector<uint32_t> d = desktop.Longs();
    c.desktop = d.empty() ? kAllDesktops : d[0];
    c.netHidden = false;
    for (uint32_t a : netState.Longs())
      if (a == m_netHidden) c.netHidden = true;
    std::vector<uint32_t> s = wmState.Longs();
    c.iconic = !s.empty() && s[0] == IconicState;
  }

  void OnEvent(const XEvent& e) {
    switch (e.type) {
      case PropertyNotify: {
        Window w = e.xproperty.window;
        Atom a = e.xproperty.atom;
        if (w == m_c.root()) {
          if (a == m_netClientListStacking || a == m_netClientList) m_stackDirty = true;
          else if (a == m_netActive) m_activeDirty = true;
          else if (a == m_netSupportingWmCheck) m_wmDirty = m_stackDirty = m_activeDirty = m_desktopDirty = true;
          else if (a == m_netCurrentDesktop) m_desktopDirty = true;
          return;
        }
        auto it = m_clients.find(w);
        if (it == m_clients.end()) return;
        if (a == m_netWmName || a == XA_WM_NAME) it->second.titleDirty = true;
        else if (a == XA_WM_CLASS) it->second.classDirty = true;
        else if (a == m_netWmState || a == m_wmState || a == m_netWmDesktop) it->second.stateDirty = true;
        return;
      }
      case MapNotify:
        if (auto it = m_clients.find(e.xmap.window); it != m_clients.end()) {
          it->second.mapped = true;
          it->second.viewableDirty = true;
        } else if (e.xmap.event == m_c.root()) {
          // A frame (a child of the root) was mapped: the clients inside may have become viewable.
          for (auto& [w, c] : m_clients)
            if (c.mapped && !c.viewable) c.viewableDirty = true;
        }
        break;
      case UnmapNotify:
        if (auto it = m_clients.find(e.xunmap.window); it != m_clients.end()) {
          it->second.mapped = it->second.viewable = false;
        } else if (e.xunmap.event == m_c.root()) {
          for (auto& [w, c] : m_clients)
            if (c.viewable) c.viewableDirty = true;
        }
        break;
      case DestroyNotify:
        if (m_clients.erase(e.xdestroywindow.window)) m_stackDirty = true;
        break;
      default:
        break;
    }
    // Without a window manager the top-level windows are the root's children: any change of them
    // may change the list.
    if (!m_hasWm && (e.type == CreateNotify || e.type == DestroyNotify || e.type == ReparentNotify ||
                     e.type == MapNotify || e.type == UnmapNotify || e.type == ConfigureNotify))
      m_stackDirty = true;
  }

  // Brings the cache up to date: nothing to ask when no event said something changed; otherwise
  // one round of batched requests, and one more for windows seen for the first time.
  void Refresh() {
    m_c.Pump();
    if (m_wmDirty) {
      m_wmDirty = false;
      m_hasWm = m_c.HasWindowManager();
    }
    bool stackDirty = m_stackDirty, activeDirty = m_activeDirty && m_hasWm;
    m_stackDirty = false;
    m_activeDirty = false;

    struct Pending {
      Window w;
      bool title, cls, state, viewable;
      xcb_get_property_cookie_t netName, wmName, wmClass, netState, wmState, desktop;
      xcb_get_window_attributes_cookie_t attributes;
    };
    std::vector<Pending> pending;
    // A frame inside another window of the window manager's is shown without an event to this
    // client: a window mapped but not yet viewable is looked at again now and then.
    const auto now = std::chrono::steady_clock::now();
    if (now - m_viewableCheckedAt >= kViewableRecheck) {
      m_viewableCheckedAt = now;
      for (auto& [w, c] : m_clients)
        if (c.mapped && !c.viewable) c.viewableDirty = true;
    }
    for (auto& [w, c] : m_clients) {
      if (!c.titleDirty && !c.classDirty && !c.stateDirty && !c.viewableDirty) continue;
      Pending p{w, c.titleDirty, c.classDirty, c.stateDirty, c.viewableDirty, {}, {}, {}, {}, {}, {}, {}};
      if (p.title) p.netName = Ask(w, m_netWmName), p.wmName = Ask(w, XA_WM_NAME);
      if (p.cls) p.wmClass = Ask(w, XA_WM_CLASS);
      if (p.state) p.netState = Ask(w, m_netWmState), p.wmState = Ask(w, m_wmState), p.desktop = Ask(w, m_netWmDesktop);
      if (p.viewable) p.attributes = xcb_get_window_attributes(m_xcb, static_cast<xcb_window_t>(w));
      c.titleDirty = c.classDirty = c.stateDirty = c.viewableDirty = false;
      pending.push_back(p);
    }
    xcb_get_property_cookie_t stackCookie{}, activeCookie{}, desktopCookie{};
    if (stackDirty && m_hasWm) stackCookie = Ask(m_c.root(), m_netClientListStacking);
    if (activeDirty) activeCookie = Ask(m_c.root(), m_netActive);
    const bool desktopDirty = m_desktopDirty;
    m_desktopDirty = false;
    if (desktopDirty) desktopCookie = Ask(m_c.root(), m_netCurrentDesktop);

    for (Pending& p : pending) {
      Client& c = m_clients[p.w];
      if (p.title) {
        Property n = Take(p.netName), plain = Take(p.wmName);
        c.hasNetName = n.present;
        c.netName = n.bytes;
        c.wmName = TextOf(plain);
      }
      if (p.cls) c.className = ClassOf(Take(p.wmClass));
      if (p.state) {
        Property ns = Take(p.netState), ws = Take(p.wmState), d = Take(p.desktop);
        ApplyState(c, ns, ws, d);
      }
      if (p.viewable) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(m_xcb, p.attributes, nullptr);
        c.viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        if (a) c.mapped = a->map_state != XCB_MAP_STATE_UNMAPPED;
        free(a);
      }
    }
    if (activeDirty) {
      std::vector<uint32_t> a = Take(activeCookie).Longs();
      m_active = a.empty() ? 0 : a[0];
    }
    if (desktopDirty) {
      std::vector<uint32_t> d = Take(desktopCookie).Longs();
      m_currentDesktop = d.empty() ? 0 : d[0];
    }
    if (!stackDirty) return;
    std::vector<Window> stack;
    if (m_hasWm) {
      Property list = Take(stackCookie);
      if (!list.present) list = Take(Ask(m_c.root(), m_netClientList));
      for (uint32_t w : list.Longs()) stack.push_back(w);
    } else {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (XQueryTree(m_d, m_c.root(), &root, &parent, &children, &count) && children) {
        stack.assign(children, children + count);
        XFree(children);
      }
    }
    AdoptNewWindows(stack);
    m_stack = std::move(stack);
  }

  // Selects property and structure events on windows not yet in the cache and reads them, all
  // in one round trip. The selection is sent first, so a change after the read is an event.
  void AdoptNewWindows(const std::vector<Window>& stack) {
    std::unordered_set<Window> listed(stack.begin(), stack.end());
    for (auto it = m_clients.begin(); it != m_clients.end();)
      it = listed.count(it->first) ? std::next(it) : m_clients.erase(it);
    struct Fresh {
      Window w;
      xcb_get_window_attributes_cookie_t attributes;
      xcb_get_property_cookie_t netName, wmName, wmClass, netState, wmState, desktop;
    };
    std::vector<Fresh> fresh;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (Window w : stack) {
      if (m_clients.count(w)) continue;
      xcb_change_window_attributes(m_xcb, static_cast<xcb_window_t>(w), XCB_CW_EVENT_MASK, &mask);
      fresh.push_back({w, xcb_get_window_attributes(m_xcb, static_cast<xcb_window_t>(w)), Ask(w, m_netWmName),
                       Ask(w, XA_WM_NAME), Ask(w, XA_WM_CLASS), Ask(w, m_netWmState), Ask(w, m_wmState),
                       Ask(w, m_netWmDesktop)});
    }
    for (Fresh& f : fresh) {
      xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(m_xcb, f.attributes, nullptr);
      Property netName = Take(f.netName), wmName = Take(f.wmName), wmClass = Take(f.wmClass);
      Property netState = Take(f.netState), wmState = Take(f.wmState), desktop = Take(f.desktop);
      if (!a) continue;  // gone already
      Client c;
      c.mapped = a->map_state != XCB_MAP_STATE_UNMAPPED;
      c.viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
      c.firstSeen = std::chrono::steady_clock::now();
      free(a);
      c.hasNetName = netName.present;
      c.netName = netName.bytes;
      c.wmName = TextOf(wmName);
      c.className = ClassOf(wmClass);
      ApplyState(c, netState, wmState, desktop);
      m_clients.emplace(f.w, std::move(c));
    }
  }

  void AddDescendants(Window w, std::vector<WindowInfo>& out, int depth) {
    if (depth > 64) return;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_xcb, xcb_query_tree(m_xcb, w), nullptr);
    if (!tree) return;
    const xcb_window_t* raw = xcb_query_tree_children(tree);
    // X lists children bottom first; the list goes front to back like the top-level one.
    std::vector<Window> children(raw, raw + xcb_query_tree_children_length(tree));
    free(tree);
    std::reverse(children.begin(), children.end());
    struct Ask3 {
      xcb_get_window_attributes_cookie_t attributes;
      xcb_get_property_cookie_t netName, wmName, wmClass;
    };
    std::vector<Ask3> asks;
    for (Window child : children)
      asks.push_back({xcb_get_window_attributes(m_xcb, child), Ask(child, m_netWmName), Ask(child, XA_WM_NAME),
                      Ask(child, XA_WM_CLASS)});
    std::vector<WindowInfo> level;
    for (size_t i = 0; i < children.size(); ++i) {
      xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(m_xcb, asks[i].attributes, nullptr);
      Property netName = Take(asks[i].netName), wmName = Take(asks[i].wmName), wmClass = Take(asks[i].wmClass);
      WindowInfo info;
      info.handle = children[i];
      info.parent = w;
      info.title = netName.present && !netName.bytes.empty() ? netName.bytes : TextOf(wmName);
      info.className = ClassOf(wmClass);
      info.visible = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
      free(a);
      level.push_back(std::move(info));
    }
    for (WindowInfo& info : level) {
      Window child = static_cast<Window>(info.handle);
      out.push_back(std::move(info));
      AddDescendants(child, out, depth + 1);
    }
  }

  bool QueryParent(Window w, Window& root, Window& parent) {
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_d, w, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    return true;
  }

  // The top-level client `w` belongs to: itself when it is a listed client, else the nearest
  // listed client above it; a window under no client gives the root's child it lies in.
  Window TopLevelOf(Window w) {
    Refresh();
    Window last = w;
    for (int depth = 0; depth < 64; ++depth) {
      if (m_clients.count(w)) return w;
      Window root = 0, parent = 0;
      if (!QueryParent(w, root, parent) || parent == 0) return last;
      if (parent == root) return w;
      last = w;
      w = parent;
    }
    return w;
  }

  StateFlags ReadState(Window w) {
    auto net = Ask(w, m_netWmState);
    auto icccm = Ask(w, m_wmState);
    StateFlags s;
    for (uint32_t a : Take(net).Longs()) {
      if (a == m_netHidden) s.hidden = true;
      if (a == m_netMaxVert) s.maxVert = true;
      if (a == m_netMaxHorz) s.maxHorz = true;
    }
    std::vector<uint32_t> state = Take(icccm).Longs();
    if (!state.empty() && state[0] == IconicState) s.hidden = true;
    return s;
  }
  bool IsMinimized(Window w) { return ReadState(w).hidden; }

  // Whether the input focus is on `w` or a window inside it, so that keys reach `w`.
  bool FocusWithin(Window w) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_d, &focus, &revert);
    for (int depth = 0; depth < 64 && focus > PointerRoot; ++depth) {
      if (focus == w) return true;
      Window root = 0, parent = 0;
      if (!QueryParent(focus, root, parent) || parent == root) return false;
      focus = parent;
    }
    return false;
  }

  Window ActiveOnServer() {
    std::vector<uint32_t> a = Take(Ask(m_c.root(), m_netActive)).Longs();
    return a.empty() ? 0 : a[0];
  }

  Extents ReadExtents(Window w) {
    Extents e;
    std::vector<uint32_t> v = Take(Ask(w, m_c.atom("_NET_FRAME_EXTENTS"))).Longs();
    if (v.size() >= 4) e = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
    return e;
  }

  // The outer rectangle: the client's place on the root, widened by the decorations.
  bool ReadFrame(Window w, Rect& r) {
    auto geometry = xcb_get_geometry(m_xcb, w);
    auto place = xcb_translate_coordinates(m_xcb, w, m_c.root(), 0, 0);
    auto extents = Ask(w, m_c.atom("_NET_FRAME_EXTENTS"));
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(m_xcb, geometry, nullptr);
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(m_xcb, place, nullptr);
    std::vector<uint32_t> e = Take(extents).Longs();
    bool ok = g && t;
    if (ok) {
      int border = g->border_width;
      Extents x;
      if (e.size() >= 4) x = {static_cast<int>(e[0]), static_cast<int>(e[1]), static_cast<int>(e[2]), static_cast<int>(e[3])};
      r.left = t->dst_x - border - x.left;
      r.top = t->dst_y - border - x.top;
      r.right = t->dst_x + g->width + border + x.right;
      r.bottom = t->dst_y + g->height + border + x.bottom;
    }
    free(g);
    free(t);
    return ok;
  }

  void RequestMove(Window w, int frameX, int frameY) {
    if (m_hasWm)
      SendToRoot(w, m_c.atom("_NET_MOVERESIZE_WINDOW"), NorthWestGravity | 1 << 8 | 1 << 9 | 2 << 12, frameX, frameY,
                 0, 0);
    else
      XMoveWindow(m_d, w, frameX, frameY);
    XFlush(m_d);
  }

  void SendToRoot(Window w, Atom type, long l0, long l1, long l2, long l3 = 0, long l4 = 0) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(m_d, m_c.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  }

  // Waits, on X events, until `done` holds or the window manager had kSettleMs to act.
  template <class Done>
  bool WaitUntil(Done done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSettleMs);
    for (;;) {
      if (done()) return true;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      // Not every change comes with an event to this client: look again at least every 20 ms.
      m_c.WaitForEvents(static_cast<int>(std::min<long long>(left.count(), 20)));
      m_c.Pump();
    }
  }

  // The window manager announces a new state before it has placed the frame and set its
  // decorations' extents (openbox restored a window read at 301,201 for 300,200 under load):
  // after a change of state, the frame is read until two reads 20 ms apart agree (at most the
  // settling time).
  void AwaitSteadyFrame(Window w) {
    Rect last;
    if (!ReadFrame(w, last)) return;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSettleMs);
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      m_c.Pump();
      Rect now;
      if (!ReadFrame(w, now)) return;
      if (now == last) return;
      last = now;
    }
  }

  // After a move or resize: done when the frame is where it was asked to be, or has changed at
  // all (the window manager or the application may adjust the request).
  template <class Reached>
  Status Settle(Window w, const Rect& before, Reached reached) {
    bool changed = WaitUntil([&] {
      Rect now;
      if (!ReadFrame(w, now)) return true;
      return reached(now) || now != before;
    });
    if (!changed)
      return Status::Fail(Failure::SystemError, "the window manager did not move or resize window " + std::to_string(w));
    return Status::Ok();
  }

  uint32_t PidFromServer(Window w) {
    int eventBase = 0, errorBase = 0;
    if (!XResQueryExtension(m_d, &eventBase, &errorBase)) return 0;
    XResClientIdSpec spec{w, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    uint32_t pid = 0;
    if (XResQueryClientIds(m_d, 1, &spec, &count, &ids) == Success) {
      for (long i = 0; i < count && pid == 0; ++i) {
        pid_t p = XResGetClientPid(&ids[i]);
        if (p > 0) pid = static_cast<uint32_t>(p);
      }
      XResClientIdsDestroy(count, ids);
    }
    return pid;
  }

  Connection& m_c;
  Display* m_d;
  xcb_connection_t* m_xcb;
  Atom m_netClientListStacking, m_netClientList, m_netActive, m_netWmName, m_netWmState, m_netHidden, m_netMaxVert,
      m_netMaxHorz, m_netSupportingWmCheck, m_wmState, m_compoundText, m_netWmDesktop, m_netCurrentDesktop;
  bool m_hasWm = false;
  bool m_stackDirty = true, m_activeDirty = true, m_wmDirty = false;
  std::vector<Window> m_stack;  // bottom to top, as the window manager lists it
  std::unordered_map<Window, Client> m_clients;
  Window m_active = 0;
  std::chrono::steady_clock::time_point m_viewableCheckedAt{};
  bool m_desktopDirty = true;
  uint32_t m_currentDesktop = 0;  // _NET_CURRENT_DESKTOP
};

}  // namespace

std::unique_ptr<Windows> MakeWindows(Connection& connection) { return std::make_unique<X11Windows>(connection); }

}  // namespace tw::platform::x11
