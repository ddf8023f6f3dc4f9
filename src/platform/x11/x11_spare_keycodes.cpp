// Keycodes borrowed to type characters without a key.
#include "platform/x11/x11_spare_keycodes.h"

#include <algorithm>
#include <thread>

namespace tw::platform::x11 {

SpareKeycodes::~SpareKeycodes() { Restore(); }

void SpareKeycodes::DropTakenSlots() {
  // The cached mapping follows the server's notifications: a keycode that should be empty, or
  // hold the engine's keysym, and holds something else was bound by another client, and
  // re-binding it would take its key away.
  std::erase_if(m_slots, [&](const Slot& s) {
    // Level 0 only: the server may report a one-level key's second level as NoSymbol.
    if (m_keyMap.SymAt(s.keycode, 0) == s.sym) return false;
    m_keyMap.SetBorrowed(s.keycode, false);
    return true;
  });
}

void SpareKeycodes::WaitUntilRead(Clock::time_point typedAt) {
  // A client that takes pings is asked however long ago the key went out: a loaded machine can
  // hold a client back for more than the settling time.
  XSync(m_display, False);
  if (m_caughtUp && m_caughtUp(typedAt)) return;
  auto age = Clock::now() - typedAt;
  if (age < kSettle) std::this_thread::sleep_for(kSettle - age);
}

void SpareKeycodes::CollectOnce() {
  if (m_collected) return;
  m_collected = true;
  for (unsigned kc : m_keyMap.EmptyKeycodes()) m_slots.push_back({kc});
}

size_t SpareKeycodes::Capacity() {
  CollectOnce();
  return m_slots.size();
}

Result<unsigned> SpareKeycodes::Bind(KeySym sym, bool& changed) {
  changed = false;
  CollectOnce();
  DropTakenSlots();
  if (m_slots.empty())
    return Result<unsigned>::Fail(Failure::NoFreeKeycode,
                                  "Cannot type the character: the keyboard mapping has no free keycode to bind it to");
  Slot* pick = nullptr;
  for (Slot& s : m_slots) {
    if (s.sym == sym) {
      s.lastTyped = std::max(s.lastTyped, Clock::now());
      return Result<unsigned>::Of(s.keycode);
    }
    if (!pick || s.lastTyped < pick->lastTyped) pick = &s;
  }
  if (pick->sym != NoSymbol) WaitUntilRead(pick->lastTyped);
  // The same keysym at both levels: a Shift or Caps Lock in effect does not change the character.
  KeySym syms[2] = {sym, sym};
  XChangeKeyboardMapping(m_display, static_cast<int>(pick->keycode), 2, syms, 1);
  m_keyMap.SetBorrowed(pick->keycode, true);
  m_keyMap.MarkStale(static_cast<int>(pick->keycode), 1);
  pick->sym = sym;
  pick->lastTyped = Clock::now();
  changed = true;
  return Result<unsigned>::Of(pick->keycode);
}

void SpareKeycodes::Typed(unsigned keycode) {
  for (Slot& s : m_slots)
    if (s.keycode == keycode) s.lastTyped = Clock::now();
}

void SpareKeycodes::Restore() {
  Clock::time_point last{};
  bool any = false;
  for (const Slot& s : m_slots) {
    if (s.sym == NoSymbol) continue;
    any = true;
    last = std::max(last, s.lastTyped);
  }
  if (!any) return;
  WaitUntilRead(last);
  DropTakenSlots();
  bool changed = false;
  for (Slot& s : m_slots) {
    if (s.sym == NoSymbol) continue;
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(m_display, static_cast<int>(s.keycode), 1, &none, 1);
    m_keyMap.SetBorrowed(s.keycode, false);
    s.sym = NoSymbol;
    changed = true;
  }
  if (changed) XSync(m_display, False);
}

}  // namespace tw::platform::x11
