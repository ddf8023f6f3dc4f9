// Characters and X keysyms: the keysym that names a character, and the character of a keysym.
#pragma once

#include "platform/x11/x11_xlib.h"


namespace tw::platform::x11 {

// The keysym of character `ch`: Latin-1 keysyms for Latin-1, keysyms of the control keys for
// Backspace, Tab, line ends and Escape, Unicode keysyms (0x01000000 + code point) otherwise.
// NoSymbol for characters no keysym names (other controls, surrogates, beyond U+10FFFF).
KeySym KeysymOfChar(char32_t ch);
// The character a Latin-1 or Unicode keysym types; 0 for other keysyms.
char32_t CharOfKeysym(KeySym sym);

}  // namespace tw::platform::x11
