// The key primitives: virtual keys with modifiers, typing text, legacy key codes.
#include "commands/input/key_primitives.h"

#include "commands/regex_encodings/windows1252.h"
#include "interp/engine.h"
#include "interp/text.h"

namespace tw::input {

using platform::Keyboard;
using platform::Status;

namespace {

struct Modifier {
  uint8_t shiftBit;
  uint8_t vk;
};
using ModifierOrder = Modifier[3];
// The orders modifiers go down in; they come up in the reverse order.
constexpr ModifierOrder kTypedKeyOrder = {{ssCtrl, platform::VK_CONTROL}, {ssShift, platform::VK_SHIFT},
                                          {ssAlt, platform::VK_MENU}};
constexpr ModifierOrder kLegacyOrder = {{ssShift, platform::VK_SHIFT}, {ssCtrl, platform::VK_CONTROL},
                                        {ssAlt, platform::VK_MENU}};

// Legacy codes 240-249.
constexpr uint8_t kLegacyNavigation[] = {platform::VK_HOME, platform::VK_END,   platform::VK_UP,
                                         platform::VK_DOWN, platform::VK_LEFT,  platform::VK_RIGHT,
                                         platform::VK_PRIOR, platform::VK_NEXT, platform::VK_INSERT,
                                         platform::VK_DELETE};

// The modifiers of `shift` down (in `order`) or up (in reverse). The legacy sender presses its
// automatic modifiers with scan code 0; typed keys use the layout's scan codes.
Status ModifierEvents(Keyboard& kb, const ModifierOrder& order, uint8_t shift, bool up, bool mappedScan) {
  for (int i = 0; i < 3; ++i) {
    const Modifier& m = order[up ? 2 - i : i];
    if (!(shift & m.shiftBit)) continue;
    Status s = kb.SendKeyEvent(m.vk, mappedScan ? kb.ScanCode(m.vk) : 0, up ? uint32_t{platform::kKeyUp} : 0u);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

// A character types as written when converting it to Windows-1252 and back gives it again.
bool InCodePage(char32_t cp) { return CodePointToCp1252(cp) >= 0; }

bool IsAsciiLetter(char32_t cp) { return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z'); }

bool CapsLockOn(Keyboard& kb) { return (kb.KeyState(platform::VK_CAPITAL) & 0xFF) == 1; }

Status TypeCharacter(Keyboard& kb, char32_t cp, bool noCaps) {
  if (!InCodePage(cp)) return kb.TypeUnicodeChar(cp);
  uint16_t keyScan = kb.KeyScan(cp);
  if (keyScan == platform::kNoKey) return kb.TypeAltCode(cp);
  uint8_t shift = ShiftStateOfScan(keyScan);
  if (noCaps && IsAsciiLetter(cp) && CapsLockOn(kb)) shift ^= ssShift;
  return TypeVirtualKey(kb, static_cast<uint8_t>(keyScan & 0xFF), shift, false);
}

// The engine's pump; at the end of a run, when no run is left to tick, only the desktop's.
void Pump(Engine& e) {
  if (e.HasRun()) e.ProcessMessages();
  else e.desktop().session().Pump();
}

}  // namespace

uint8_t ShiftStateOfScan(uint16_t keyScan) {
  uint8_t mods = static_cast<uint8_t>(keyScan >> 8);
  uint8_t shift = 0;
  if (mods & platform::kScanShift) shift |= ssShift;
  if (mods & platform::kScanCtrl) shift |= ssCtrl;
  if (mods & platform::kScanAlt) shift |= ssAlt;
  return shift;
}

Status TypeVirtualKey(Keyboard& kb, uint8_t vk, uint8_t shift, bool extended) {
  Status s = ModifierEvents(kb, kTypedKeyOrder, shift, false, true);
  if (!s.ok()) return s;
  const uint8_t scan = kb.ScanCode(vk);
  const uint32_t ext = extended ? uint32_t{platform::kKeyExtended} : 0u;
  s = kb.SendKeyEvent(vk, scan, ext);
  if (!s.ok()) return s;
  s = kb.SendKeyEvent(vk, scan, ext | platform::kKeyUp);
  if (!s.ok()) return s;
  return ModifierEvents(kb, kTypedKeyOrder, shift, true, true);
}

Status PressKey(Engine& e, uint8_t vk, uint32_t flags) {
  Keyboard& kb = e.desktop().keyboard();
  const uint8_t scan = kb.ScanCode(vk);
  Status s = kb.SendKeyEvent(vk, scan, flags);
  if (!s.ok()) return s;
  Pump(e);
  s = kb.SendKeyEvent(vk, scan, flags | platform::kKeyUp);
  Pump(e);
  return s;
}

Status SendJustText(Engine& e, std::string_view text, int64_t delayMs, bool noCaps) {
  Keyboard& kb = e.desktop().keyboard();
  std::u32string chars;
  chars.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    size_t len = DecodeUtf8(text, i, cp);
    if (len == 0) {  // not UTF-8: the byte is a Windows-1252 character
      cp = Cp1252ToCodePoint(static_cast<unsigned char>(text[i]));
      len = 1;
    }
    i += len;
    chars.push_back(cp);
  }
  // The characters TypeCharacter hands to the keyboard as characters rather than as keys.
  std::u32string withoutKey;
  for (char32_t cp : chars)
    if (!InCodePage(cp) || kb.KeyScan(cp) == platform::kNoKey) withoutKey.push_back(cp);
  if (!withoutKey.empty()) kb.PrepareToType(withoutKey);
  for (char32_t cp : chars) {
    // Without a delay nothing else would handle the stop key while a long text is typed.
    if (delayMs <= 0) e.ProcessMessages();
    if (e.StopRequested()) break;
    Status s = TypeCharacter(kb, cp, noCaps);
    if (!s.ok()) return s;
    e.VRWait(delayMs);
  }
  return Status::Ok();
}

Status SendKeys(Engine& e, std::u32string_view codes) {
  Keyboard& kb = e.desktop().keyboard();
  bool held = false;
  for (char32_t c : codes) {
    Status s;
    if (c >= kLegacyShiftDown && c <= kLegacyAltUp) {
      static constexpr uint8_t kVk[] = {platform::VK_SHIFT, platform::VK_CONTROL, platform::VK_MENU};
      const uint8_t vk = kVk[(c - kLegacyShiftDown) / 2];
      const bool up = (c - kLegacyShiftDown) % 2 == 1;
      s = kb.SendKeyEvent(vk, kb.ScanCode(vk), up ? uint32_t{platform::kKeyUp} : 0u);
      held = !up;
    } else {
      uint8_t vk = 0;
      uint8_t shift = 0;
      bool typed = true;
      if (c >= kLegacyHome && c < kLegacyHome + 10) {
        vk = kLegacyNavigation[c - kLegacyHome];
      } else if (c >= kLegacyF1 && c < kLegacyF1 + 12) {
        vk = static_cast<uint8_t>(c - 116);
      } else if (c < 32) {
        vk = static_cast<uint8_t>(c);
      } else {
        uint16_t keyScan = kb.KeyScan(c);
        // A character without a key has no legacy code: nothing is pressed for it.
        typed = keyScan != platform::kNoKey;
        vk = static_cast<uint8_t>(keyScan & 0xFF);
        shift = ShiftStateOfScan(keyScan);
      }
      if (typed) {
        if (!held) s = ModifierEvents(kb, kLegacyOrder, shift, false, false);
        const uint8_t scan = kb.ScanCode(vk);
        if (s.ok()) s = kb.SendKeyEvent(vk, scan, 0);
        if (s.ok()) s = kb.SendKeyEvent(vk, scan, platform::kKeyUp);
        if (s.ok() && !held) s = ModifierEvents(kb, kLegacyOrder, shift, true, false);
      }
    }
    Pump(e);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

}  // namespace tw::input
