// The PC keyboard's keys by virtual key.
#include "platform/x11/x11_key_table.h"

#include "platform/virtual_keys.h"

namespace tw::platform::x11 {

namespace {

// Evdev keycode = Linux input code + 8; for the main block the Linux code is the set-1 scan code.
constexpr PcKey kKeys[] = {
    {VK_ESCAPE, 9, 0x01}, {'1', 10, 0x02}, {'2', 11, 0x03}, {'3', 12, 0x04}, {'4', 13, 0x05},
    {'5', 14, 0x06}, {'6', 15, 0x07}, {'7', 16, 0x08}, {'8', 17, 0x09}, {'9', 18, 0x0A},
    {'0', 19, 0x0B}, {VK_OEM_MINUS, 20, 0x0C}, {VK_OEM_PLUS, 21, 0x0D}, {VK_BACK, 22, 0x0E},
    {VK_TAB, 23, 0x0F}, {'Q', 24, 0x10}, {'W', 25, 0x11}, {'E', 26, 0x12}, {'R', 27, 0x13},
    {'T', 28, 0x14}, {'Y', 29, 0x15}, {'U', 30, 0x16}, {'I', 31, 0x17}, {'O', 32, 0x18},
    {'P', 33, 0x19}, {VK_OEM_4, 34, 0x1A}, {VK_OEM_6, 35, 0x1B}, {VK_RETURN, 36, 0x1C},
    {VK_LCONTROL, 37, 0x1D}, {'A', 38, 0x1E}, {'S', 39, 0x1F}, {'D', 40, 0x20}, {'F', 41, 0x21},
    {'G', 42, 0x22}, {'H', 43, 0x23}, {'J', 44, 0x24}, {'K', 45, 0x25}, {'L', 46, 0x26},
    {VK_OEM_1, 47, 0x27}, {VK_OEM_7, 48, 0x28}, {VK_OEM_3, 49, 0x29}, {VK_LSHIFT, 50, 0x2A},
    {VK_OEM_5, 51, 0x2B}, {'Z', 52, 0x2C}, {'X', 53, 0x2D}, {'C', 54, 0x2E}, {'V', 55, 0x2F},
    {'B', 56, 0x30}, {'N', 57, 0x31}, {'M', 58, 0x32}, {VK_OEM_COMMA, 59, 0x33},
    {VK_OEM_PERIOD, 60, 0x34}, {VK_OEM_2, 61, 0x35}, {VK_RSHIFT, 62, 0x36},
    {VK_MULTIPLY, 63, 0x37}, {VK_LMENU, 64, 0x38}, {VK_SPACE, 65, 0x39}, {VK_CAPITAL, 66, 0x3A},
    {VK_F1, 67, 0x3B}, {VK_F1 + 1, 68, 0x3C}, {VK_F1 + 2, 69, 0x3D}, {VK_F1 + 3, 70, 0x3E},
    {VK_F1 + 4, 71, 0x3F}, {VK_F1 + 5, 72, 0x40}, {VK_F1 + 6, 73, 0x41}, {VK_F1 + 7, 74, 0x42},
    {VK_F1 + 8, 75, 0x43}, {VK_F1 + 9, 76, 0x44}, {VK_NUMLOCK, 77, 0x45, true},
    {VK_SCROLL, 78, 0x46}, {VK_NUMPAD0 + 7, 79, 0x47}, {VK_NUMPAD0 + 8, 80, 0x48},
    {VK_NUMPAD0 + 9, 81, 0x49}, {VK_SUBTRACT, 82, 0x4A}, {VK_NUMPAD0 + 4, 83, 0x4B},
    {VK_NUMPAD0 + 5, 84, 0x4C}, {VK_NUMPAD0 + 6, 85, 0x4D}, {VK_ADD, 86, 0x4E},
    {VK_NUMPAD0 + 1, 87, 0x4F}, {VK_NUMPAD0 + 2, 88, 0x50}, {VK_NUMPAD0 + 3, 89, 0x51},
    {VK_NUMPAD0, 90, 0x52}, {VK_DECIMAL, 91, 0x53}, {VK_OEM_102, 94, 0x56},
    {VK_F1 + 10, 95, 0x57}, {VK_F1 + 11, 96, 0x58}, {VK_RCONTROL, 105, 0x1D, true},
    {VK_DIVIDE, 106, 0x35, true}, {VK_SNAPSHOT, 107, 0x37, true}, {VK_RMENU, 108, 0x38, true},
    {VK_HOME, 110, 0x47, true}, {VK_UP, 111, 0x48, true}, {VK_PRIOR, 112, 0x49, true},
    {VK_LEFT, 113, 0x4B, true}, {VK_RIGHT, 114, 0x4D, true}, {VK_END, 115, 0x4F, true},
    {VK_DOWN, 116, 0x50, true}, {VK_NEXT, 117, 0x51, true}, {VK_INSERT, 118, 0x52, true},
    {VK_DELETE, 119, 0x53, true}, {VK_PAUSE, 127, 0x45}, {VK_SEPARATOR, 129, 0x7E},
    {VK_LWIN, 133, 0x5B, true}, {VK_RWIN, 134, 0x5C, true}, {VK_APPS, 135, 0x5D, true},
    {VK_F13, 191, 0x64}, {VK_F13 + 1, 192, 0x65}, {VK_F13 + 2, 193, 0x66},
    {VK_F13 + 3, 194, 0x67}, {VK_F13 + 4, 195, 0x68}, {VK_F13 + 5, 196, 0x69},
    {VK_F13 + 6, 197, 0x6A}, {VK_F13 + 7, 198, 0x6B}, {VK_F13 + 8, 199, 0x6C},
    {VK_F13 + 9, 200, 0x6D}, {VK_F13 + 10, 201, 0x6E}, {VK_F13 + 11, 202, 0x76},
};

// Scans the table for the first row with this virtual key. A miss gives a default PcKey, whose
// keycode 0 is what callers test.
PcKey Find(uint8_t vk) {
  for (const PcKey& k : kKeys)
    if (k.vk == vk) return k;
  return {};
}

}  // namespace

// The flag `extended` chooses a key only for Ctrl, Alt and Enter. For other keys it is ignored,
// and the result carries the table's own flag: VK_HOME comes back extended even when false is
// passed.
PcKey PcKeyOfVk(uint8_t vk, bool extended) {
  switch (vk) {
    // The generic modifiers are their left-hand keys; the extended flag picks the right one.
    case VK_SHIFT: return Find(VK_LSHIFT);
    // Returned straight from the table, so the result's vk names the side: VK_CONTROL with
    // `extended` set gives VK_RCONTROL, keycode 105, scan code 0x1D.
    case VK_CONTROL: return Find(extended ? VK_RCONTROL : VK_LCONTROL);
    case VK_MENU: return Find(extended ? VK_RMENU : VK_LMENU);
    case VK_RETURN:
      // The table has a single Enter row, the main key at keycode 36, so the keypad one is built
      // here; VkOfPcKeycode() has to know the same 104.
      if (extended) return {VK_RETURN, 104, 0x1C, true};  // keypad Enter
      break;
    default: break;
  }
  PcKey key = Find(vk);
  // After a miss vk would be 0; this puts the requested key back, which leaves keycode 0 as the
  // sign that it was not found.
  key.vk = vk;
  return key;
}

// Modifiers come back as their sided keys, for example 37 as VK_LCONTROL and never VK_CONTROL. No
// row has keycode 0, so 0 gives 0.
uint8_t VkOfPcKeycode(unsigned keycode) {
  for (const PcKey& k : kKeys)
    if (k.keycode == keycode) return k.vk;
  return keycode == 104 ? VK_RETURN : 0;
}

bool IsKeypadKeycode(unsigned keycode) {
  // The run 79 to 91 goes from keypad 7 to the decimal key, with minus and plus between. The rest
  // lie apart: 63 is multiply, 104 Enter, 106 divide and 129 the separator. Num Lock itself, 77,
  // is not counted.
  return (keycode >= 79 && keycode <= 91) || keycode == 63 || keycode == 104 || keycode == 106 ||
         keycode == 129;
}

}  // namespace tw::platform::x11
