// The key vocabulary the engine speaks to every keyboard backend: virtual-key codes, key-event
// flags and the modifier bits of a key scan. Backends translate these to their own key codes.
#pragma once

#include <cstdint>

namespace tw::platform {

// Flags of one key event.
enum KeyEventFlag : uint32_t {
  kKeyExtended = 0x1,  // an extended key (right-hand modifiers, navigation block, keypad Enter)
  kKeyUp = 0x2,        // release; without it the event is a press
};

// Modifier bits in the high byte of a key scan (KeyScan()).
enum KeyScanModifier : uint8_t { kScanShift = 1, kScanCtrl = 2, kScanAlt = 4 };
// A key scan of a character that no key of the current layout produces.
inline constexpr uint16_t kNoKey = 0xFFFF;

// Virtual-key codes. Letters and digits are their upper-case ASCII codes ('A', '0').
enum VirtualKey : uint8_t {
  VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04,
  VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D,
  VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14,
  VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
  VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
  VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
  VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
  VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D,
  VK_NUMPAD0 = 0x60,  // VK_NUMPAD0 + d for keypad digit d
  VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E,
  VK_DIVIDE = 0x6F,
  VK_F1 = 0x70,   // VK_F1 + n - 1 for Fn, up to F24
  VK_F13 = 0x7C, VK_F24 = 0x87,
  VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
  VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4,
  VK_RMENU = 0xA5,
  VK_OEM_1 = 0xBA,      // ;:
  VK_OEM_PLUS = 0xBB,   // =+
  VK_OEM_COMMA = 0xBC,  // ,<
  VK_OEM_MINUS = 0xBD,  // -_
  VK_OEM_PERIOD = 0xBE, // .>
  VK_OEM_2 = 0xBF,      // /?
  VK_OEM_3 = 0xC0,      // `~
  VK_OEM_4 = 0xDB,      // [{
  VK_OEM_5 = 0xDC,      // \|
  VK_OEM_6 = 0xDD,      // ]}
  VK_OEM_7 = 0xDE,      // '"
  VK_OEM_102 = 0xE2,    // the extra key of 102-key keyboards
};

}  // namespace tw::platform
