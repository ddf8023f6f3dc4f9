// The X server's keyboard mapping, cached.
#include "platform/x11/x11_keymap.h"


#include <algorithm>

#include "platform/x11/x11_key_table.h"

namespace tw::platform::x11 {

// Answers which key types a keysym, and the reverse, from a local copy of the server's keyboard
// mapping. The constructor only learns the keycode range and marks all of it stale; lookups
// refresh before they read, and the server is asked only when something is marked. Keysym rows and
// modifier bits go stale separately, so a lookup that needs both refreshes both.
KeyMap::KeyMap(Display* display) : m_display(display), m_syms(256) {
  XDisplayKeycodes(m_display, &m_minKeycode, &m_maxKeycode);
  MarkStale(m_minKeycode, m_maxKeycode - m_minKeycode + 1);
}

// Keeps one merged range, so a gap is read again too: 10..12 followed by 40..41 gives 10..41. A
// last below first means nothing is stale. The clamp matters because the server rejects requests
// for keycodes outside its range.
void KeyMap::MarkStale(int first, int count) {
  if (count <= 0) return;
  int last = std::min(first + count - 1, m_maxKeycode);
  first = std::max(first, m_minKeycode);
  if (m_staleLast < m_staleFirst) {
    m_staleFirst = first;
    m_staleLast = last;
  } else {
    m_staleFirst = std::min(m_staleFirst, first);
    m_staleLast = std::max(m_staleLast, last);
  }
}

void KeyMap::Refresh() {
  if (m_staleLast < m_staleFirst) return;
  int count = m_staleLast - m_staleFirst + 1;
  int width = 0;
  // The reply packs width keysyms per keycode, so level l of keycode m_staleFirst + i is at i *
  // width + l.
  KeySym* syms = XGetKeyboardMapping(m_display, static_cast<KeyCode>(m_staleFirst), count, &width);
  for (int i = 0; i < count; ++i) {
    std::vector<KeySym>& row = m_syms[m_staleFirst + i];
    row.clear();
    if (!syms) continue;
    // Only group 1's two shift levels matter for typing; keep the rest to tell empty keys.
    for (int l = 0; l < width; ++l) row.push_back(syms[i * width + l]);
    while (!row.empty() && row.back() == NoSymbol) row.pop_back();
  }
  if (syms) XFree(syms);
  m_staleFirst = 0;
  m_staleLast = -1;
}

void KeyMap::RefreshModifiers() {
  if (!m_modifiersStale) return;
  m_modifiersStale = false;
  std::fill(std::begin(m_modsOf), std::end(m_modsOf), 0u);
  m_modifierKeycodes.clear();
  XModifierKeymap* map = XGetModifierMapping(m_display);
  if (!map) return;
  for (int mod = 0; mod < 8; ++mod) {
    for (int i = 0; i < map->max_keypermod; ++i) {
      // Eight rows of max_keypermod entries, padded with 0: with 4 per row, Control (row 2) has
      // entries 8..11.
      KeyCode kc = map->modifiermap[mod * map->max_keypermod + i];
      if (!kc) continue;
      // Bits are added, not assigned, since a keycode may be listed under several modifiers.
      m_modsOf[kc] |= 1u << mod;
      // Lock, Mod2 (Num Lock) and Mod3 are toggles or unused: Shift, Control, Alt, Super and
      // AltGr are the modifiers a held key adds.
      bool held = mod == ShiftMapIndex || mod == ControlMapIndex || mod == Mod1MapIndex ||
                  mod == Mod4MapIndex || mod == Mod5MapIndex;
      if (held && std::find(m_modifierKeycodes.begin(), m_modifierKeycodes.end(), kc) ==
                                     m_modifierKeycodes.end())
        m_modifierKeycodes.push_back(kc);
    }
  }
  XFreeModifiermap(map);
}

KeyMap::Place KeyMap::Find(KeySym sym) {
  Refresh();
  // A row can have a gap before its last symbol, which a search for NoSymbol would match.
  if (sym == NoSymbol) return {};
  // Levels form the outer loop, so a plain match on a high keycode wins over a shifted one on a
  // lower keycode.
  for (int level = 0; level < 2; ++level) {
    for (int kc = m_minKeycode; kc <= m_maxKeycode; ++kc) {
      if (m_borrowed.test(kc) || IsKeypadKeycode(kc)) continue;
      const std::vector<KeySym>& row = m_syms[kc];
      if (static_cast<int>(row.size()) > level && row[level] == sym) {
        // A key with one symbol types it at both levels; plain is enough.
        return {static_cast<unsigned>(kc), level};
      }
    }
  }
  return {};
}

KeySym KeyMap::SymAt(unsigned keycode, int level) {
  Refresh();
  if (keycode > 255) return NoSymbol;
  const std::vector<KeySym>& row = m_syms[keycode];
  return static_cast<int>(row.size()) > level ? row[level] : NoSymbol;
}

std::vector<unsigned> KeyMap::EmptyKeycodes() {
  Refresh();
  std::vector<unsigned> out;
  for (int kc = m_minKeycode; kc <= m_maxKeycode; ++kc)
    if (m_syms[kc].empty() && !m_borrowed.test(kc)) out.push_back(kc);
  return out;
}

// The unshifted symbol decides first: on a French layout the key at the US Q place types a and
// yields 'A'.
uint8_t KeyMap::VkOfKeycode(unsigned keycode) {
  KeySym sym = SymAt(keycode, 0);
  if (sym >= XK_a && sym <= XK_z) return static_cast<uint8_t>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<uint8_t>(sym);
  uint8_t vk = VkOfPcKeycode(keycode);
  // A key that the layout gave a letter elsewhere keeps no letter vk of its own.
  if (vk >= 'A' && vk <= 'Z') return 0;
  return vk;
}

unsigned KeyMap::KeycodeOfVk(uint8_t vk, bool extended) {
  if (vk >= 'A' && vk <= 'Z') {
    // Searches for the lower-case letter, which sits at level 0; a layout without it, such as
    // Cyrillic, falls through to the key's place.
    Place p = Find(XK_a + (vk - 'A'));
    if (p.keycode) return p.keycode;
  }
  return PcKeyOfVk(vk, extended).keycode;
}

unsigned KeyMap::ModifiersOf(unsigned keycode) {
  RefreshModifiers();
  return keycode < 256 ? m_modsOf[keycode] : 0;
}

// The reference is to the cache itself, which a later refresh rewrites in place.
const std::vector<unsigned>& KeyMap::ModifierKeycodes() {
  RefreshModifiers();
  return m_modifierKeycodes;
}

unsigned KeyMap::MaskOfKeysym(KeySym sym) {
  RefreshModifiers();
  Refresh();
  // Looks at all stored levels, and passes over a key that has the symbol but no modifier bit.
  for (int kc = m_minKeycode; kc <= m_maxKeycode; ++kc)
    for (KeySym s : m_syms[kc])
      if (s == sym && m_modsOf[kc]) return m_modsOf[kc];
  return 0;
}

}  // namespace tw::platform::x11
