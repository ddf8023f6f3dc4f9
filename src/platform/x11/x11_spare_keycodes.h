// Keycodes borrowed to type characters that no key of the layout types: keycodes without any
// keysym, bound to the character's keysym and kept bound (least recently typed re-used first)
// until the engine ends, when every one is restored.
#pragma once

#include "platform/x11/x11_xlib.h"


#include <chrono>
#include <vector>

#include "platform/status.h"
#include "platform/x11/x11_keymap.h"

namespace tw::platform::x11 {

class SpareKeycodes {
 public:
  // A client reads a key through the mapping it fetches after the mapping changed, so a keycode
  // must keep its binding until every client has looked its key up: re-binding (or restoring) it
  // sooner than this after it was typed makes slow clients read the wrong character.
  static constexpr std::chrono::milliseconds kSettle{80};

  SpareKeycodes(Display* display, KeyMap& keyMap) : m_display(display), m_keyMap(keyMap) {}
  ~SpareKeycodes();  // waits for the last typed key to settle, then restores every binding
  SpareKeycodes(const SpareKeycodes&) = delete;
  SpareKeycodes& operator=(const SpareKeycodes&) = delete;

  // A keycode that types `sym` at every shift level: one already bound to it, else the least
  // recently typed one, re-bound (after waiting for it to settle). NoFreeKeycode when the
  // keyboard mapping has no keycode to spare.
  Result<unsigned> Bind(KeySym sym);
  // `keycode` (from Bind) has just been typed.
  void Typed(unsigned keycode);

 private:
  struct Slot {
    unsigned keycode = 0;
    KeySym sym = NoSymbol;
    std::chrono::steady_clock::time_point lastTyped{};
  };
  void Restore();

  Display* m_display;
  KeyMap& m_keyMap;
  bool m_collected = false;
  std::vector<Slot> m_slots;
};

}  // namespace tw::platform::x11
