// Keycodes borrowed to type characters that no key of the layout types: keycodes without any
// keysym, bound to the character's keysym and kept bound (least recently typed re-used first)
// until the engine ends, when every one is restored.
#pragma once

#include "platform/x11/x11_xlib.h"


#include <chrono>
#include <functional>
#include <vector>

#include "platform/status.h"
#include "platform/x11/x11_keymap.h"

namespace tw::platform::x11 {

class SpareKeycodes {
 public:
  using Clock = std::chrono::steady_clock;
  // Answers whether the client receiving the keys has handled every key event sent before
  // `typedAt` (it may wait for the client to say so); false when that cannot be known.
  using CaughtUp = std::function<bool(Clock::time_point typedAt)>;

  // A client reads a key through the keyboard mapping it fetches after the mapping changed,
  // which is the mapping of that moment, not of the key event's: a client that lags behind
  // reads a re-bound keycode as its new character. Unless the receiving client confirms it has
  // handled the keys (however long ago they went out), a keycode keeps its binding this long
  // after it was typed; a loaded machine delays clients by hundreds of milliseconds.
  static constexpr std::chrono::milliseconds kSettle{1000};

  SpareKeycodes(Display* display, KeyMap& keyMap, CaughtUp caughtUp)
      : m_display(display), m_keyMap(keyMap), m_caughtUp(std::move(caughtUp)) {}
  ~SpareKeycodes();  // waits for the last typed key to settle, then restores every binding
  SpareKeycodes(const SpareKeycodes&) = delete;
  SpareKeycodes& operator=(const SpareKeycodes&) = delete;

  // A keycode that types `sym` at every shift level: one already bound to it, else the least
  // recently used one, re-bound (once the receiving client has caught up, or after it settled);
  // `changed` tells whether the keyboard mapping changed. A binding counts as a use, so binding
  // several keysyms in a row never takes back one of them. Keycodes another client has bound
  // meanwhile leave the pool. NoFreeKeycode when the keyboard mapping has no keycode to spare.
  Result<unsigned> Bind(KeySym sym, bool& changed);
  // How many keycodes there are to borrow.
  size_t Capacity();
  // `keycode` (from Bind) has just been typed.
  void Typed(unsigned keycode);
  // Gives every borrowed keycode back its empty mapping once its last key has been read.
  void Restore();

 private:
  struct Slot {
    unsigned keycode = 0;
    KeySym sym = NoSymbol;
    Clock::time_point lastTyped{};
  };
  // Takes the keyboard mapping's empty keycodes into the pool, the first time only.
  void CollectOnce();
  // Drops slots whose keycode no longer holds what the engine left there.
  void DropTakenSlots();
  // Returns once a keycode last typed at `typedAt` may be re-bound.
  void WaitUntilRead(Clock::time_point typedAt);

  Display* m_display;
  KeyMap& m_keyMap;
  CaughtUp m_caughtUp;
  bool m_collected = false;
  std::vector<Slot> m_slots;
};

}  // namespace tw::platform::x11
