// The simulated desktop's keyboard: a US layout in virtual keys, PC set-1 scan codes, the
// names of virtual keys in the action log, and the characters keys produce.
#pragma once

#include <cstdint>
#include <string>

namespace tw::platform::sim {

// Low byte the virtual key, high byte KeyScanModifier bits; kNoKey when no key types `ch`.
uint16_t UsKeyScan(char32_t ch);
// The set-1 scan code of a virtual key on a US keyboard; 0 when unknown.
uint8_t UsScanCode(uint8_t vk);
// "A", "7", "SHIFT", "F12", "OEM_PLUS", otherwise "0x%02X".
std::string VirtualKeyName(uint8_t vk);
// The character a key-down of `vk` types with these modifiers and locks; 0 when none.
char32_t UsKeyChar(uint8_t vk, bool shift, bool capsLock, bool numLock);
// A Windows-1252 byte as a Unicode code point.
char32_t Windows1252ToUnicode(uint8_t byte);

}  // namespace tw::platform::sim
