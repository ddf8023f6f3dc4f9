// The simulated desktop's keyboard and pointer: key events recorded and turned into the text
// the focused window receives, lock keys, held keys, Alt codes and Unicode units.
#include <algorithm>
#include <cstdio>

#include "interp/text.h"
#include "platform/sim/simulated_desktop.h"
#include "platform/sim/us_layout.h"

namespace tw::platform::sim {

namespace {

// Takes synthetic key and pointer events, logs them and works out what text they would type. Key
// events go through RecordKey for the log and ApplyKeyEvent for the effect, which updates m_held
// and the lock flags before it decides whether a character results. Digits typed under Alt collect
// in m_altDigits until FinishAltCode turns them into one character. Characters from keys, Alt
// codes and TypeUnicodeChar meet in TypeCharacter, which appends to the focused window's text.
// Pointer calls only log and, for moves, store the position.
bool IsAlt(uint8_t vk) { return vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU; }
// Lets ApplyKeyEvent accept a modifier in the middle of an Alt code without abandoning the number.
bool IsModifier(uint8_t vk) {
  return IsAlt(vk) || vk == VK_SHIFT || vk == VK_LSHIFT || vk == VK_RSHIFT || vk == VK_CONTROL ||
         vk == VK_LCONTROL || vk == VK_RCONTROL || vk == VK_LWIN || vk == VK_RWIN;
}

}  // namespace

void SimulatedDesktop::RecordKey(uint8_t vk, uint8_t scan, uint32_t flags) {
  std::string line = (flags & kKeyUp) ? "key up " : "key down ";
  line += VirtualKeyName(vk);
  line += " scan=" + std::to_string(scan);
  if (flags & kKeyExtended) line += " ext";
  Record(line);
}

// Matches the exact key code only; KeyState adds the link between generic and sided modifiers.
bool SimulatedDesktop::Held(uint8_t vk) const {
  for (const HeldKey& k : m_held)
    if (k.vk == vk) return true;
  return false;
}

Status SimulatedDesktop::SendKeyEvent(uint8_t vk, uint8_t scan, uint32_t flags) {
  ApplyDueChanges();
  RecordKey(vk, scan, flags);
  ApplyKeyEvent(vk, scan, flags);
  return Status::Ok();
}

void SimulatedDesktop::ApplyKeyEvent(uint8_t vk, uint8_t scan, uint32_t flags) {
  // Key code 0 is still logged by the caller but changes no state.
  if (vk == 0) return;
  if (flags & kKeyUp) {
    for (size_t i = m_held.size(); i-- > 0;) {
      if (m_held[i].vk == vk) {
        m_held.erase(m_held.begin() + static_cast<long>(i));
        break;
      }
    }
    // Tested after the erase, so the number is finished only once no Alt key is left down; with
    // both sides held, the first release types nothing.
    if (IsAlt(vk) && KeyState(VK_MENU) == 0) FinishAltCode();
    return;
  }
  if (vk == VK_CAPITAL) m_capsLock = !m_capsLock;
  if (vk == VK_NUMLOCK) m_numLock = !m_numLock;
  if (vk == VK_SCROLL) m_scrollLock = !m_scrollLock;
  // Read before the key joins m_held; afterwards Alt's own press would look as if Alt had been
  // down already and no number would ever start.
  bool altWasDown = (KeyState(VK_MENU) & 0x8000) != 0;
  // A repeated key down adds no second entry, so a single key up is enough to release it.
  if (!Held(vk)) m_held.push_back({vk, scan, flags});

  // Alt held with keypad digits types the character of their number when Alt goes up.
  if (IsAlt(vk)) {
    // A second Alt pressed while the first is down keeps the digits gathered so far.
    if (!altWasDown) {
      m_altCodeOpen = true;
      m_altDigits.clear();
    }
    return;
  }
  if (altWasDown) {
    // Alt, then keypad 2, 3, 3 leaves "233". Another key such as F4 closes the number for the rest
    // of this Alt press, and no key types text while Alt is down.
    if (m_altCodeOpen && vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
      m_altDigits += static_cast<char>('0' + vk - VK_NUMPAD0);
    else if (!IsModifier(vk))
      m_altCodeOpen = false;
    return;
  }
  // Control and the Windows keys make shortcuts, not text.
  if (KeyState(VK_CONTROL) & 0x8000 || Held(VK_LWIN) || Held(VK_RWIN)) return;
  bool shift = (KeyState(VK_SHIFT) & 0x8000) != 0;
  // A zero from the layout means that the key has no character, and nothing is typed.
  if (char32_t ch = UsKeyChar(vk, shift, m_capsLock, m_numLock)) TypeCharacter(ch);
}

void SimulatedDesktop::FinishAltCode() {
  bool open = m_altCodeOpen;
  m_altCodeOpen = false;
  // Seven digits are enough for the highest code point, 1114111, and keep the value within 32
  // bits. A longer number is dropped; its digits are cleared at the next Alt press.
  if (!open || m_altDigits.empty() || m_altDigits.size() > 7) return;
  uint32_t code = static_cast<uint32_t>(std::stoul(m_altDigits));
  m_altDigits.clear();
  if (code == 0) return;
  // Codes below 256 are read as Windows-1252, so 128 gives the euro sign U+20AC. Higher ones are
  // code points, with the surrogate range and anything beyond Unicode ignored.
  if (code < 256) TypeCharacter(Windows1252ToUnicode(static_cast<uint8_t>(code)));
  else if (code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) TypeCharacter(code);
}

void SimulatedDesktop::TypeCharacter(char32_t cp) {
  // Foreground applies due changes first, so a focus change that has just come due decides who
  // receives the character. Without a focused window the character is lost.
  WindowHandle focus = Foreground();
  if (focus == 0) return;
  tw::AppendUtf8(m_windows.at(focus).typed, cp);
}

// Plays the number as real key events through the same path as single keys, so 65 becomes Alt
// down, keypad 0, 0, 6, 5 and Alt up, and FinishAltCode does the typing. Ok says that the keys
// were sent, not that a character came out.
Status SimulatedDesktop::TypeAltCode(uint32_t code) {
  ApplyDueChanges();
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04u", code);
  Record(std::string("alt-code ") + digits);
  auto send = [this](uint8_t vk, uint32_t flags) {
    uint8_t scan = UsScanCode(vk);
    RecordKey(vk, scan, flags);
    ApplyKeyEvent(vk, scan, flags);
  };
  send(VK_MENU, 0);
  for (const char* d = digits; *d; ++d) {
    uint8_t vk = static_cast<uint8_t>(VK_NUMPAD0 + (*d - '0'));
    send(vk, 0);
    send(vk, kKeyUp);
  }
  send(VK_MENU, kKeyUp);
  return Status::Ok();
}

Status SimulatedDesktop::TypeUnicodeChar(char32_t codePoint) {
  ApplyDueChanges();
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    char text[64];
    std::snprintf(text, sizeof text, "U+%04X is not a Unicode character", static_cast<unsigned>(codePoint));
    return Status::Fail(Failure::Unsupported, text);
  }
  char line[32];
  // Above U+FFFF the log shows the two UTF-16 units: U+1F600 leaves 0xF600 after the subtraction,
  // giving D83D and DE00. The window's text still receives one whole character below.
  if (codePoint >= 0x10000) {
    char32_t v = codePoint - 0x10000;
    std::snprintf(line, sizeof line, "unicode U+%04X", static_cast<unsigned>(0xD800 + (v >> 10)));
    Record(line);
    std::snprintf(line, sizeof line, "unicode U+%04X", static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
    Record(line);
  } else {
    std::snprintf(line, sizeof line, "unicode U+%04X", static_cast<unsigned>(codePoint));
    Record(line);
  }
  TypeCharacter(codePoint);
  return Status::Ok();
}

uint16_t SimulatedDesktop::KeyScan(char32_t ch) { return UsKeyScan(ch); }

uint8_t SimulatedDesktop::ScanCode(uint8_t vk) { return UsScanCode(vk); }

uint16_t SimulatedDesktop::KeyState(uint8_t vk) {
  bool down = Held(vk);
  // The generic modifier is down while either side is; the left side while the generic one is.
  switch (vk) {
    case VK_SHIFT: down = down || Held(VK_LSHIFT) || Held(VK_RSHIFT); break;
    case VK_CONTROL: down = down || Held(VK_LCONTROL) || Held(VK_RCONTROL); break;
    case VK_MENU: down = down || Held(VK_LMENU) || Held(VK_RMENU); break;
    case VK_LSHIFT: down = down || Held(VK_SHIFT); break;
    case VK_LCONTROL: down = down || Held(VK_CONTROL); break;
    case VK_LMENU: down = down || Held(VK_MENU); break;
    default: break;
  }
  bool toggled = (vk == VK_CAPITAL && m_capsLock) || (vk == VK_NUMLOCK && m_numLock) ||
                 (vk == VK_SCROLL && m_scrollLock);
  // The high bit says down, the low bit says toggled: Caps Lock on and held gives 0x8001, on but
  // released gives 1.
  return static_cast<uint16_t>((down ? 0x8000 : 0) | (toggled ? 1 : 0));
}

// Only notes the flag and logs it; SendKeyEvent does not consult it.
Status SimulatedDesktop::BlockInput(bool block) {
  m_inputBlocked = block;
  Record(block ? "block input on" : "block input off");
  return Status::Ok();
}

void SimulatedDesktop::ReleaseHeldKeys() {
  if (m_held.empty()) return;
  Record("release held keys");
  // Works on a copy because ApplyKeyEvent erases from m_held. Keys go up in reverse press order,
  // and letting go of Alt can still type a pending number.
  std::vector<HeldKey> held = m_held;
  for (size_t i = held.size(); i-- > 0;) {
    // Of the flags from the press only the extended bit is carried over, so that the release names
    // the same physical key.
    uint32_t flags = kKeyUp | (held[i].flags & kKeyExtended);
    RecordKey(held[i].vk, held[i].scan, flags);
    ApplyKeyEvent(held[i].vk, held[i].scan, flags);
  }
}

// Pointer

Status SimulatedDesktop::MoveTo(int x, int y) {
  // The log keeps the point asked for, the pointer the clamped one: on a 1920 by 1080 screen,
  // 5000,-5 is logged as such and leaves the pointer at 1919,0.
  Record("mouse move " + std::to_string(x) + "," + std::to_string(y));
  // As a real pointer, it stays on the screen.
  m_pointer.x = std::max(0, std::min(x, m_screen.width - 1));
  m_pointer.y = std::max(0, std::min(y, m_screen.height - 1));
  return Status::Ok();
}

Result<Point> SimulatedDesktop::Position() { return Result<Point>::Of(m_pointer); }

// A click is logged without reaching any window: it moves neither focus nor stacking order.
Status SimulatedDesktop::Button(MouseButton button, bool down) {
  const char* name = button == MouseButton::Left ? "left" : button == MouseButton::Right ? "right" : "middle";
  Record(std::string("mouse ") + (down ? "down " : "up ") + name);
  return Status::Ok();
}

Result<std::string> SimulatedDesktop::CursorName() { return Result<std::string>::Of(m_cursor); }

Result<Size> SimulatedDesktop::ScreenSize() { return Result<Size>::Of(m_screen); }

}  // namespace tw::platform::sim
