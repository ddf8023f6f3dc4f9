// The PC keyboard's keys by virtual key: X keycode (evdev numbering, as Xvfb and today's servers
// use), set-1 scan code and whether the key is an extended one.
#pragma once

#include <cstdint>

namespace tw::platform::x11 {

struct PcKey {
  uint8_t vk = 0;
  uint8_t keycode = 0;  // 0: not on the table
  uint8_t scan = 0;
  bool extended = false;
};

// The key of `vk` at its place on a US keyboard; `extended` picks the right-hand or keypad twin
// of keys that have one (Ctrl, Alt, Enter). keycode 0 when the table has no such key.
PcKey PcKeyOfVk(uint8_t vk, bool extended);
// The virtual key at keycode `keycode` (by place, as on a US keyboard); 0 when none.
uint8_t VkOfPcKeycode(unsigned keycode);
// True for the keys of the numeric keypad (their symbols depend on Num Lock, not on Shift).
bool IsKeypadKeycode(unsigned keycode);

}  // namespace tw::platform::x11
