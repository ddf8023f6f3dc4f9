// Characters and X keysyms.
#include "platform/x11/x11_keysyms.h"


namespace tw::platform::x11 {

// Translates characters to X keysyms and back: printable Latin-1 keeps its own value and higher
// code points are offset by 0x01000000, so U+20AC becomes 0x010020AC.
KeySym KeysymOfChar(char32_t ch) {
  switch (ch) {
    case 0x08: return XK_BackSpace;
    case 0x09: return XK_Tab;
    case 0x0A:
    case 0x0D: return XK_Return;
    case 0x1B: return XK_Escape;
    case 0x7F: return XK_Delete;
    default: break;
  }
  if ((ch >= 0x20 && ch <= 0x7E) || (ch >= 0xA0 && ch <= 0xFF)) return ch;
  if (ch < 0x100 || (ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) return NoSymbol;
  return 0x01000000 + ch;
}

char32_t CharOfKeysym(KeySym sym) {
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return static_cast<char32_t>(sym);
  // Starts at U+0100, as Latin-1 was handled above; control keys such as XK_Return give 0.
  if (sym >= 0x01000100 && sym <= 0x0110FFFF) return static_cast<char32_t>(sym - 0x01000000);
  return 0;
}

}  // namespace tw::platform::x11
