// The X11 keyboard: XTest key events, layout lookups through the cached keymap, characters
// without a key through borrowed keycodes, and the ledger of keys the engine holds.

#include <algorithm>
#include <bitset>
#include <chrono>
#include <cstdio>
#include <thread>
#include <string>
#include <unordered_set>
#include <vector>

#include "interp/text.h"
#include "platform/x11/x11_block_input.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_key_table.h"
#include "platform/x11/x11_keymap.h"
#include "platform/x11/x11_keysyms.h"
#include "platform/x11/x11_spare_keycodes.h"
#include "platform/x11/x11_xtest_devices.h"

namespace tw::platform::x11 {

namespace {

bool IsDown(const char keys[32], unsigned keycode) { return keys[keycode / 8] & (1 << (keycode % 8)); }

class X11Keyboard final : public Keyboard {
 public:
  explicit X11Keyboard(Connection& c)
      : m_connection(c), m_display(c.display()), m_keyMap(c.display()), m_spares(c.display(), m_keyMap, [this](SpareKeycodes::Clock::time_point t) { return ClientCaughtUp(t); }),
        m_blocker(c) {
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(m_display, &opcode, &m_xkbEventBase, &error, &major, &minor)) {
      XkbSelectEvents(m_display, XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                      XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
    } else {
      m_xkbEventBase = -1;
    }
    m_handlerId = c.AddEventHandler([this](XEvent& e) { OnEvent(e); });
    // Answers to pings come to the root window.
    c.AddRootEventMask(SubstructureNotifyMask);
    // The server repeats a key held longer than the repeat delay; a busy engine can sit between
    // a key's press and its release that long, and the repeat would type the character twice.
    // Only the XTest keyboard stops repeating; the person's keyboards keep their setting.
    m_xtestKeyboard = XTestDeviceId(m_display, true);
    if (m_xtestKeyboard && m_xkbEventBase >= 0) {
      XkbDescPtr desc = XkbGetMap(m_display, 0, static_cast<unsigned>(m_xtestKeyboard));
      if (desc && XkbGetControls(m_display, XkbAllControlsMask, desc) == Success) {
        m_xtestRepeated = desc->ctrls->enabled_ctrls & XkbRepeatKeysMask;
        XkbChangeEnabledControls(m_display, static_cast<unsigned>(m_xtestKeyboard), XkbRepeatKeysMask, 0);
      }
      if (desc) XkbFreeKeyboard(desc, 0, True);
    }
  }

  ~X11Keyboard() override {
    ReleaseHeldKeys();
    // While the answers to pings still reach this keyboard.
    m_spares.Restore();
    if (m_xtestRepeated)
      XkbChangeEnabledControls(m_display, static_cast<unsigned>(m_xtestKeyboard), XkbRepeatKeysMask,
                               XkbRepeatKeysMask);
    XSync(m_display, False);
    m_connection.RemoveEventHandler(m_handlerId);
  }

  Status SendKeyEvent(uint8_t vk, uint8_t scan, uint32_t flags) override {
    if (vk == 0) return Status::Ok();
    unsigned keycode = m_keyMap.KeycodeOfVk(vk, flags & kKeyExtended);
    if (!keycode)
      return Status::Fail(Failure::Unsupported, "No key on this keyboard for virtual key " + std::to_string(vk));
    if (flags & kKeyUp) {
      XTestFakeKeyEvent(m_display, keycode, False, CurrentTime);
      m_ledger.reset(keycode);
      if (keycode == m_suspendedFor) ResumePersonModifiers();
    } else {
      if (!m_keyMap.ModifiersOf(keycode) && !m_suspendedFor) SuspendPersonModifiers(keycode);
      XTestFakeKeyEvent(m_display, keycode, True, CurrentTime);
      m_ledger.set(keycode);
    }
    XSync(m_display, False);
    return Status::Ok();
  }

  Status TypeAltCode(uint32_t code) override {
    return TypeChar(code < 256 ? Cp1252ToCodePoint(static_cast<unsigned char>(code)) : code);
  }
  Status TypeUnicodeChar(char32_t codePoint) override { return TypeChar(codePoint); }

  void PrepareToType(std::u32string_view text) override {
    std::vector<KeySym> wanted;
    const size_t room = m_spares.Capacity();
    for (char32_t ch : text) {
      KeySym sym = KeysymOfChar(ch);
      if (sym == NoSymbol || std::find(wanted.begin(), wanted.end(), sym) != wanted.end()) continue;
      KeyMap::Place place = m_keyMap.Find(sym);
      if (place.keycode && place.level == 0) continue;
      if (wanted.size() == room) break;
      wanted.push_back(sym);
    }
    for (KeySym sym : wanted) {
      bool changed = false;
      if (!m_spares.Bind(sym, changed).ok()) break;
      if (changed) NoteMappingChanged();
    }
  }

  uint16_t KeyScan(char32_t ch) override {
    KeyMap::Place place = m_keyMap.Find(KeysymOfChar(ch));
    if (!place.keycode) return kNoKey;
    uint8_t vk = m_keyMap.VkOfKeycode(place.keycode);
    if (!vk) return kNoKey;
    return static_cast<uint16_t>(vk | (place.level ? kScanShift << 8 : 0));
  }

  uint8_t ScanCode(uint8_t vk) override {
    unsigned keycode = m_keyMap.KeycodeOfVk(vk, false);
    // Evdev numbers the main block by its set-1 scan code; the rest comes from the table.
    if (keycode >= 9 && keycode <= 96 && !IsKeypadKeycode(keycode)) return static_cast<uint8_t>(keycode - 8);
    return PcKeyOfVk(vk, false).scan;
  }

  uint16_t KeyState(uint8_t vk) override {
    uint16_t state = 0;
    if (IsDownNow(vk)) state |= 0x8000;
    unsigned mask = 0;
    const char* indicator = nullptr;
    switch (vk) {
      case VK_CAPITAL: mask = LockMask; indicator = "Caps Lock"; break;
      case VK_NUMLOCK: mask = m_keyMap.MaskOfKeysym(XK_Num_Lock); indicator = "Num Lock"; break;
      case VK_SCROLL: mask = m_keyMap.MaskOfKeysym(XK_Scroll_Lock); indicator = "Scroll Lock"; break;
      default: return state;
    }
    XkbStateRec xkb{};
    if (mask && XkbGetState(m_display, XkbUseCoreKbd, &xkb) == Success) {
      if (xkb.locked_mods & mask) state |= 1;
      return state;
    }
    Bool on = False;
    if (XkbGetNamedIndicator(m_display, m_connection.atom(indicator), nullptr, &on, nullptr, nullptr) && on)
      state |= 1;
    return state;
  }

  Status BlockInput(bool block) override { return m_blocker.Block(block); }

  void ReleaseHeldKeys() override {
    for (unsigned kc = 0; kc < 256; ++kc)
      if (m_ledger.test(kc)) XTestFakeKeyEvent(m_display, kc, False, CurrentTime);
    m_ledger.reset();
    ResumePersonModifiers();
    XSync(m_display, False);
  }

 private:
  // One keystroke of `ch`: its plain key when the layout has one, else a borrowed keycode.
  Status TypeChar(char32_t ch) {
    KeySym sym = KeysymOfChar(ch);
    if (sym == NoSymbol)
      return Status::Fail(Failure::Unsupported, "Cannot type character U+" + Hex(ch) + ": it has no keysym");
    unsigned keycode = 0;
    KeyMap::Place place = m_keyMap.Find(sym);
    bool borrowed = false;
    if (place.keycode && place.level == 0) {
      keycode = place.keycode;
    } else {
      bool changed = false;
      Result<unsigned> bound = m_spares.Bind(sym, changed);
      if (!bound.ok()) return bound.status;
      keycode = bound.value;
      borrowed = true;
      if (changed) NoteMappingChanged();
      AwaitMappingSeen();
    }
    bool suspended = false;
    if (!m_suspendedFor) {
      SuspendPersonModifiers(keycode);
      suspended = true;
    }
    XTestFakeKeyEvent(m_display, keycode, True, CurrentTime);
    XTestFakeKeyEvent(m_display, keycode, False, CurrentTime);
    if (suspended) ResumePersonModifiers();
    XSync(m_display, False);
    if (borrowed) m_spares.Typed(keycode);
    return Status::Ok();
  }

  // A client that reads a key before it has handled the mapping change that bound the key's
  // keycode (toolkits refresh their copy of the mapping when they handle the change) can lose
  // the key on a loaded machine. Before a borrowed key goes out, a client that takes pings has
  // answered one sent after the last change; one that does not gets the key at once.
  void AwaitMappingSeen() {
    if (m_mappingChangedAt <= m_mappingSeenAt) return;
    XSync(m_display, False);
    if (!ClientCaughtUp(m_mappingChangedAt) && m_changesCrowded) {
      auto age = SpareKeycodes::Clock::now() - m_mappingChangedAt;
      if (age < kCrowdedSettle) std::this_thread::sleep_for(kCrowdedSettle - age);
    }
    m_changesCrowded = false;
    m_mappingSeenAt = SpareKeycodes::Clock::now();
  }

  // Xlib refreshes its copy of the mapping when a change is announced, fetching the keycodes
  // announced so far; a change announced while that fetch is under way is forgotten until the
  // client handles its notification, and a key of that keycode read meanwhile (Tk reads keys as
  // it queues them) reads as the keycode's old character. Only a change close behind another
  // can meet a fetch under way: after such changes, a client that takes no pings is given time
  // to handle them all before a borrowed key goes out.
  void NoteMappingChanged() {
    auto now = SpareKeycodes::Clock::now();
    if (now - m_mappingChangedAt < SpareKeycodes::kSettle) m_changesCrowded = true;
    m_mappingChangedAt = now;
  }

  // Whether the client with the focus has handled every key event sent before `typedAt`: it
  // answers a ping only after the events queued before it, so an answer to a ping sent after
  // those keys says so. False when the client does not answer pings (or stopped answering).
  bool ClientCaughtUp(SpareKeycodes::Clock::time_point typedAt) {
    using Clock = SpareKeycodes::Clock;
    if (m_pingSentAt >= typedAt && m_pongSerial == m_pingSerial) return true;
    Window target = PingTarget();
    if (!target || target == m_silentWindow) return false;
    Clock::time_point sentAt = Clock::now();
    long serial = ++m_pingSerial;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = m_connection.atom("WM_PROTOCOLS");
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(m_connection.atom("_NET_WM_PING"));
    e.xclient.data.l[1] = serial;
    e.xclient.data.l[2] = static_cast<long>(target);
    XSendEvent(m_display, target, False, NoEventMask, &e);
    // A client that has answered before is slow, not silent: a loaded machine can hold it back
    // for seconds, and giving up on it would re-bind a keycode it has not read yet.
    const bool answeredBefore = m_answering.count(target) != 0;
    auto deadline = sentAt + (answeredBefore ? kSlowClientPatience : kPingPatience);
    for (;;) {
      m_connection.Pump();
      if (m_pongSerial == serial) break;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        // A client that never answers would cost the patience on every re-binding.
        if (!answeredBefore) m_silentWindow = target;
        return false;
      }
      m_connection.WaitForEvents(static_cast<int>(std::min<long long>(left, 50)));
    }
    m_answering.insert(target);
    m_pingSentAt = sentAt;
    return true;
  }

  // The window that receives the keys, or its nearest ancestor, when it takes pings; 0 when none
  // does. Keys go to the focus window, or with the focus on the pointer's root (the server's
  // default without a window manager) to the window under the pointer.
  Window PingTarget() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    if (focus == PointerRoot) focus = WindowUnderPointer();
    Atom ping = m_connection.atom("_NET_WM_PING");
    for (Window w = focus; w > PointerRoot && w != m_connection.root();) {
      Atom* protocols = nullptr;
      int count = 0;
      if (XGetWMProtocols(m_display, w, &protocols, &count)) {
        bool takes = std::find(protocols, protocols + count, ping) != protocols + count;
        XFree(protocols);
        if (takes) return w;
      }
      Window root = 0, parent = 0, *children = nullptr;
      unsigned n = 0;
      if (!XQueryTree(m_display, w, &root, &parent, &children, &n)) break;
      if (children) XFree(children);
      w = parent;
    }
    return 0;
  }

  // The deepest window under the pointer; 0 when the pointer is over the bare root.
  Window WindowUnderPointer() {
    Window at = m_connection.root(), found = 0;
    for (int depth = 0; depth < 64; ++depth) {
      Window root = 0, child = 0;
      int rx, ry, wx, wy;
      unsigned mask;
      if (!XQueryPointer(m_display, at, &root, &child, &rx, &ry, &wx, &wy, &mask) || child == 0) break;
      found = at = child;
    }
    return found;
  }

  // Modifiers the person holds (down on the server, not pressed by the engine) would change
  // what a keystroke types: they are released for it and pressed again after it.
  void SuspendPersonModifiers(unsigned forKeycode) {
    char keys[32];
    XQueryKeymap(m_display, keys);
    std::vector<unsigned> released;
    for (unsigned kc : m_keyMap.ModifierKeycodes()) {
      if (!IsDown(keys, kc) || m_ledger.test(kc)) continue;
      XTestFakeKeyEvent(m_display, kc, False, CurrentTime);
      released.push_back(kc);
    }
    if (released.empty()) return;
    // A key held on a physical keyboard cannot be released from the XTest device; pressing it
    // again afterwards would leave it stuck on the XTest device, so only keys that went up are
    // pressed again.
    XQueryKeymap(m_display, keys);
    for (unsigned kc : released)
      if (!IsDown(keys, kc)) m_suspended.push_back(kc);
    m_suspendedFor = m_suspended.empty() ? 0 : forKeycode;
  }

  void ResumePersonModifiers() {
    for (unsigned kc : m_suspended) XTestFakeKeyEvent(m_display, kc, True, CurrentTime);
    m_suspended.clear();
    m_suspendedFor = 0;
  }

  bool IsDownNow(uint8_t vk) {
    switch (vk) {
      case VK_LBUTTON:
      case VK_RBUTTON:
      case VK_MBUTTON: {
        Window root, child;
        int rx, ry, wx, wy;
        unsigned mask = 0;
        XQueryPointer(m_display, m_connection.root(), &root, &child, &rx, &ry, &wx, &wy, &mask);
        unsigned button = vk == VK_LBUTTON ? Button1Mask : vk == VK_MBUTTON ? Button2Mask : Button3Mask;
        return mask & button;
      }
      default: break;
    }
    char keys[32];
    XQueryKeymap(m_display, keys);
    auto down = [&](uint8_t v, bool ext) {
      unsigned kc = m_keyMap.KeycodeOfVk(v, ext);
      return kc && IsDown(keys, kc);
    };
    switch (vk) {
      case VK_SHIFT: return down(VK_LSHIFT, false) || down(VK_RSHIFT, false);
      case VK_CONTROL: return down(VK_CONTROL, false) || down(VK_CONTROL, true);
      case VK_MENU: return down(VK_MENU, false) || down(VK_MENU, true);
      default: return down(vk, false);
    }
  }

  void OnEvent(XEvent& e) {
    if (e.type == ClientMessage) {
      if (e.xclient.window == m_connection.root() && e.xclient.format == 32 &&
          e.xclient.message_type == m_connection.atom("WM_PROTOCOLS") &&
          static_cast<Atom>(e.xclient.data.l[0]) == m_connection.atom("_NET_WM_PING"))
        m_pongSerial = e.xclient.data.l[1];
      return;
    }
    if (e.type == MappingNotify) {
      XRefreshKeyboardMapping(&e.xmapping);
      if (e.xmapping.request == MappingKeyboard) m_keyMap.MarkStale(e.xmapping.first_keycode, e.xmapping.count);
      if (e.xmapping.request == MappingModifier) m_keyMap.MarkModifiersStale();
      return;
    }
    if (m_xkbEventBase < 0 || e.type != m_xkbEventBase) return;
    const auto& xkb = reinterpret_cast<const XkbEvent&>(e);
    if (xkb.any.xkb_type == XkbMapNotify) {
      m_keyMap.MarkStale(xkb.map.first_key_sym, xkb.map.num_key_syms);
      if (xkb.map.changed & XkbModifierMapMask) m_keyMap.MarkModifiersStale();
    } else if (xkb.any.xkb_type == XkbNewKeyboardNotify) {
      m_keyMap.MarkStale(0, 256);
      m_keyMap.MarkModifiersStale();
    }
  }

  static std::string Hex(char32_t ch) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(ch));
    return buf;
  }

  // How long a client that takes pings may take to answer one before it counts as not answering.
  static constexpr std::chrono::seconds kPingPatience{5};
  // How long a client that takes no pings is given to handle changes of the mapping made close
  // together, before a key bound by them goes out.
  static constexpr std::chrono::milliseconds kCrowdedSettle{200};
  // ... and one that has answered before.
  static constexpr std::chrono::seconds kSlowClientPatience{20};

  Connection& m_connection;
  Display* m_display;
  KeyMap m_keyMap;
  SpareKeycodes m_spares;
  InputBlocker m_blocker;
  int m_handlerId = 0;
  int m_xkbEventBase = -1;
  int m_xtestKeyboard = 0;
  bool m_xtestRepeated = false;  // the XTest keyboard repeated keys before the engine came
  std::bitset<256> m_ledger;       // keys the engine pressed and has not released
  std::vector<unsigned> m_suspended;  // the person's modifiers released for the current keystroke
  unsigned m_suspendedFor = 0;     // the keycode of that keystroke
  long m_pingSerial = 0;           // the last ping sent to the client with the focus
  long m_pongSerial = 0;           // the last ping answered
  SpareKeycodes::Clock::time_point m_pingSentAt{};  // when the last answered ping was sent
  Window m_silentWindow = 0;       // a window that took pings and never answered one
  std::unordered_set<Window> m_answering;  // windows that have answered a ping
  SpareKeycodes::Clock::time_point m_mappingChangedAt{};  // the engine's last binding of a keycode
  SpareKeycodes::Clock::time_point m_mappingSeenAt{};     // the last wait for clients to see one
  bool m_changesCrowded = false;  // a change came less than the settling time after the one before
};

}  // namespace

std::unique_ptr<Keyboard> MakeKeyboard(Connection& connection) { return std::make_unique<X11Keyboard>(connection); }

}  // namespace tw::platform::x11
