// Keycodes borrowed to type characters without a key.
#include "platform/x11/x11_spare_keycodes.h"

#include <thread>

namespace tw::platform::x11 {

using Clock = std::chrono::steady_clock;

SpareKeycodes::~SpareKeycodes() { Restore(); }

Result<unsigned> SpareKeycodes::Bind(KeySym sym) {
  if (!m_collected) {
    m_collected = true;
    for (unsigned kc : m_keyMap.EmptyKeycodes()) m_slots.push_back({kc});
  }
  if (m_slots.empty())
    return Result<unsigned>::Fail(Failure::NoFreeKeycode,
                                  "Cannot type the character: the keyboard mapping has no free keycode to bind it to");
  Slot* pick = nullptr;
  for (Slot& s : m_slots) {
    if (s.sym == sym) return Result<unsigned>::Of(s.keycode);
    if (!pick || s.lastTyped < pick->lastTyped) pick = &s;
  }
  auto age = Clock::now() - pick->lastTyped;
  if (pick->sym != NoSymbol && age < kSettle) {
    XSync(m_display, False);
    std::this_thread::sleep_for(kSettle - age);
  }
  // The same keysym at both levels: a Shift or Caps Lock in effect does not change the character.
  KeySym syms[2] = {sym, sym};
  XChangeKeyboardMapping(m_display, static_cast<int>(pick->keycode), 2, syms, 1);
  m_keyMap.SetBorrowed(pick->keycode, true);
  m_keyMap.MarkStale(static_cast<int>(pick->keycode), 1);
  pick->sym = sym;
  return Result<unsigned>::Of(pick->keycode);
}

void SpareKeycodes::Typed(unsigned keycode) {
  for (Slot& s : m_slots)
    if (s.keycode == keycode) s.lastTyped = Clock::now();
}

void SpareKeycodes::Restore() {
  Clock::time_point last{};
  for (const Slot& s : m_slots)
    if (s.sym != NoSymbol && s.lastTyped > last) last = s.lastTyped;
  auto age = Clock::now() - last;
  if (age < kSettle) {
    XSync(m_display, False);
    std::this_thread::sleep_for(kSettle - age);
  }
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
