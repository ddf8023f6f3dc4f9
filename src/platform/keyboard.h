// The keyboard of the desktop being automated: synthetic key events, the layout's key for a
// character, lock and key state, and blocking of the person's own input.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/status.h"
#include "platform/virtual_keys.h"

namespace tw::platform {

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // One key event of virtual key `vk` with hardware scan code `scan` and KeyEventFlag `flags`,
  // sent to whatever has the keyboard focus. vk 0 is a no-op key event (recorded, not typed).
  // The backend remembers what the engine pressed and has not released (ReleaseHeldKeys).
  virtual Status SendKeyEvent(uint8_t vk, uint8_t scan, uint32_t flags) = 0;

  // The two ways the language types a character that has no key on the current layout. The
  // simulated desktop records exactly the events of the way asked for; the X11 desktop types
  // the character itself either way (through a spare keycode bound to its keysym), so that no
  // character is lost. TypeAltCode: `code` below 256 is a Windows-1252 byte, otherwise a
  // Unicode code point. TypeUnicodeChar: one code point (the simulated desktop records its
  // UTF-16 units as key pairs). The backend paces itself so that nothing typed is lost.
  virtual Status TypeAltCode(uint32_t code) = 0;
  virtual Status TypeUnicodeChar(char32_t codePoint) = 0;
  // Called with the characters of a text that will be typed through TypeAltCode or
  // TypeUnicodeChar, before the text is typed. A backend that types them through keycodes it
  // binds binds as many of them as it can now, so that the receiving program learns of one
  // mapping change before the keys instead of one between every two keys. Nothing to do where
  // characters need no binding.
  virtual void PrepareToType(std::u32string_view characters) { (void)characters; }

  // The key and modifiers that produce `ch` on the current layout: low byte the virtual key,
  // high byte KeyScanModifier bits; kNoKey when no key produces it.
  virtual uint16_t KeyScan(char32_t ch) = 0;
  // The hardware scan code of a virtual key (0 when unknown).
  virtual uint8_t ScanCode(uint8_t vk) = 0;
  // The state of a key: bit 15 set while it is down, bit 0 set while a lock key is toggled on.
  virtual uint16_t KeyState(uint8_t vk) = 0;

  // Blocks (true) or unblocks the person's keyboards and pointers; the engine's synthetic input
  // and the stop key keep working. Every backend unblocks on ReleaseHeldKeys's callers' paths:
  // the end of a run, the stop key and process exit.
  virtual Status BlockInput(bool block) = 0;
  // Releases every key the engine pressed and has not released.
  virtual void ReleaseHeldKeys() = 0;
};

}  // namespace tw::platform
