// The keyboard mapping of the X server, cached: which keycode and shift level type a keysym, the
// keycodes that type nothing (free to borrow), and the virtual key of a keycode. The owner marks
// it stale on mapping notifications; it re-reads only the keycodes that changed, at next use.
#pragma once

#include "platform/x11/x11_xlib.h"


#include <bitset>
#include <cstdint>
#include <vector>

namespace tw::platform::x11 {

class KeyMap {
 public:
  explicit KeyMap(Display* display);
  KeyMap(const KeyMap&) = delete;
  KeyMap& operator=(const KeyMap&) = delete;

  // The keycodes first..first+count-1 changed on the server.
  void MarkStale(int first, int count);
  // The modifier map changed on the server.
  void MarkModifiersStale() { m_modifiersStale = true; }
  // Keycodes the engine borrowed: lookups never answer with them.
  void SetBorrowed(unsigned keycode, bool borrowed) { m_borrowed.set(keycode & 0xFF, borrowed); }

  struct Place {
    unsigned keycode = 0;  // 0: no key types it
    int level = 0;         // 0 plain, 1 with Shift
  };
  // The first key of group 1 that types `sym` at level 0 or 1 (level 0 preferred), skipping the
  // keypad and borrowed keycodes.
  Place Find(KeySym sym);
  KeySym SymAt(unsigned keycode, int level);
  // Keycodes in the server's range with no keysym at all.
  std::vector<unsigned> EmptyKeycodes();
  // The virtual key of `keycode`: letters by the letter they type (so a layout's own letter
  // placement is followed), every other key by its place on a US keyboard. 0 when none.
  uint8_t VkOfKeycode(unsigned keycode);
  // The keycode of `vk`: letters by keysym, every other key by place. 0 when none.
  unsigned KeycodeOfVk(uint8_t vk, bool extended);
  // The modifier bits (ShiftMask ...) of `keycode`, 0 when it is no modifier.
  unsigned ModifiersOf(unsigned keycode);
  // The keycodes bound to the held modifiers: Shift, Control, Mod1 (Alt), Mod4 (Super), Mod5 (AltGr).
  const std::vector<unsigned>& ModifierKeycodes();
  // The modifier mask of keysym `sym` (Num_Lock's bit, for instance); 0 when unbound.
  unsigned MaskOfKeysym(KeySym sym);

 private:
  void Refresh();
  void RefreshModifiers();

  Display* m_display;
  int m_minKeycode = 8, m_maxKeycode = 255;
  std::vector<std::vector<KeySym>> m_syms;  // by keycode
  int m_staleFirst = 0, m_staleLast = -1;   // inclusive range still to re-read
  bool m_modifiersStale = true;
  std::bitset<256> m_borrowed;
  unsigned m_modsOf[256] = {};
  std::vector<unsigned> m_modifierKeycodes;
};

}  // namespace tw::platform::x11
