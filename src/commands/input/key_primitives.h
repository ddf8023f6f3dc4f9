// The key primitives every keyboard command builds on: one virtual key with its modifiers,
// typing a text character by character, and the legacy key-code sender.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/status.h"

namespace tw {

class Engine;

namespace input {

// The modifiers a typed key needs.
enum ShiftState : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4 };

// The shift state of a key scan's modifier byte (KeyScanModifier bits).
uint8_t ShiftStateOfScan(uint16_t keyScan);

// Key-down of Ctrl, Shift, Alt (those in `shift`, in that order), key-down and key-up of `vk`
// (extended when asked), key-up of the modifiers in the reverse order; scan codes from the
// layout. Stops at the first event the keyboard refuses and returns its failure.
platform::Status TypeVirtualKey(platform::Keyboard& kb, uint8_t vk, uint8_t shift, bool extended);

// Key-down then key-up of `vk` with its scan code, `flags` (kKeyExtended or 0) on both, the
// engine's messages handled after each event. Used by the lock keys and Press.
platform::Status PressKey(Engine& e, uint8_t vk, uint32_t flags);

// Types UTF-8 `text` one character at a time until the stop request: a character outside
// Windows-1252 as a Unicode character, one without a key on the layout by its code (Alt and
// the keypad digits), any other with its key and modifiers; with `noCaps` and Caps Lock on,
// letters keep their case. Waits `delayMs` after every character (none when 0 or below).
// Used by Send and by Press of the space key. Stops at the first refused event.
platform::Status SendJustText(Engine& e, std::string_view text, int64_t delayMs, bool noCaps);

// Legacy key codes, one per code point: 250/252/254 press Shift/Ctrl/Alt and hold them (no
// automatic modifiers while held), 251/253/255 release them; 240-249 Home, End, Up, Down,
// Left, Right, Page Up, Page Down, Insert, Delete; 228-239 F1-F12; below 32 the virtual key of
// that number; any other code the layout's key for that character. Used by Press, Release and
// the end of every run.
platform::Status SendKeys(Engine& e, std::u32string_view codes);

// The legacy codes of the modifiers.
inline constexpr char32_t kLegacyShiftDown = 250, kLegacyShiftUp = 251, kLegacyCtrlDown = 252,
                          kLegacyCtrlUp = 253, kLegacyAltDown = 254, kLegacyAltUp = 255;
inline constexpr char32_t kLegacyHome = 240, kLegacyF1 = 228;

}  // namespace input
}  // namespace tw
