// Handlers of Press and Release: named keys, modifiers held down between commands.
#include <string>
#include <string_view>

#include "commands/desktop_ready.h"
#include "commands/input/input_family.h"
#include "commands/input/key_primitives.h"
#include "interp/engine.h"
#include "interp/text.h"
#include "interp/variable_store.h"

namespace tw::input {

namespace {

using platform::Status;
namespace pk = platform;  // the virtual keys

struct NamedKey {
  const char* name;
  uint8_t vk;
};

// Navigation keys in the order of their legacy codes (240 on).
constexpr NamedKey kNavigationKeys[] = {
    {"HOME", pk::VK_HOME}, {"END", pk::VK_END},   {"UP", pk::VK_UP},           {"DOWN", pk::VK_DOWN},
    {"LEFT", pk::VK_LEFT}, {"RIGHT", pk::VK_RIGHT}, {"PAGE UP", pk::VK_PRIOR}, {"PAGE DOWN", pk::VK_NEXT},
    {"INS", pk::VK_INSERT}, {"DEL", pk::VK_DELETE},
};

// Keypad operator keys, pressed in this order when their word occurs in an "NP" name.
constexpr NamedKey kKeypadWords[] = {
    {"ADD", pk::VK_ADD},       {"SUBTRACT", pk::VK_SUBTRACT}, {"DECIMAL", pk::VK_DECIMAL},
    {"DIVIDE", pk::VK_DIVIDE}, {"MULTIPLY", pk::VK_MULTIPLY}, {"ENTER", pk::VK_RETURN},
};

Status Legacy(Engine& e, char32_t code) { return SendKeys(e, std::u32string_view(&code, 1)); }

// A key-down event only (the key stays down until Release), then the pump.
Status DownOnly(Engine& e, uint8_t vk, uint32_t flags) {
  pk::Keyboard& kb = e.desktop().keyboard();
  Status s = kb.SendKeyEvent(vk, kb.ScanCode(vk), flags);
  e.ProcessMessages();
  return s;
}

// The keypad's no-op key event that ends Num Lock and keypad presses.
Status NoOpKey(Engine& e) {
  Status s = e.desktop().keyboard().SendKeyEvent(0, 0, 0);
  e.ProcessMessages();
  return s;
}

// Keypad family ("NP..."): a digit key unless the third character is a blank (a missing or
// non-digit character gives keypad 0), then every operator word found in the name.
Status PressKeypad(Engine& e, const std::string& name, const std::string& upper) {
  Status s;
  if (name.size() < 3 || name[2] != ' ') {
    const uint32_t digit = MyStrToInt(name.size() < 3 ? std::string_view() : std::string_view(name).substr(2, 1));
    s = PressKey(e, static_cast<uint8_t>(pk::VK_NUMPAD0 + digit), pk::kKeyExtended);
  }
  for (const NamedKey& k : kKeypadWords) {
    if (!s.ok()) return s;
    if (upper.find(k.name) != std::string::npos) s = PressKey(e, k.vk, pk::kKeyExtended);
  }
  if (!s.ok()) return s;
  return NoOpKey(e);
}

// One press of the key `name` (`upper` is it upper-cased). A name that is no key presses nothing.
Status PressNamedKey(Engine& e, const std::string& name, const std::string& upper) {
  const bool legacy = e.FlagOn("SK_LEGACY");
  if (upper == "BACKSPACE") return Legacy(e, 8);
  if (upper == "TAB" || name == "\t") return Legacy(e, 9);
  if (upper == "ENTER") return Legacy(e, 13);
  if (upper == "ESC") return Legacy(e, 27);
  for (int n = 1; n <= 24; ++n) {
    if (upper != "F" + std::to_string(n)) continue;
    if (n <= 12) return Legacy(e, kLegacyF1 + static_cast<char32_t>(n - 1));
    return PressKey(e, static_cast<uint8_t>(pk::VK_F13 + n - 13), 0);
  }
  for (size_t i = 0; i < std::size(kNavigationKeys); ++i) {
    if (upper != kNavigationKeys[i].name) continue;
    if (legacy) return Legacy(e, kLegacyHome + static_cast<char32_t>(i));
    return PressKey(e, kNavigationKeys[i].vk, pk::kKeyExtended);
  }
  struct Modifier {
    const char* name;
    uint8_t vk;
    char32_t legacyCode;
  };
  static constexpr Modifier kModifiers[] = {{"SHIFT", pk::VK_SHIFT, kLegacyShiftDown},
                                            {"CTRL", pk::VK_CONTROL, kLegacyCtrlDown},
                                            {"ALT", pk::VK_MENU, kLegacyAltDown}};
  for (const Modifier& m : kModifiers) {
    if (upper != m.name) continue;
    if (!legacy) return DownOnly(e, m.vk, 0);
    Status s = Legacy(e, m.legacyCode);
    e.ProcessMessages();
    return s;
  }
  if (upper == "LSHIFT") return DownOnly(e, pk::VK_LSHIFT, 0);
  if (upper == "LCTRL") return DownOnly(e, pk::VK_LCONTROL, 0);
  if (upper == "LALT") return DownOnly(e, pk::VK_LMENU, 0);
  if (upper == "RSHIFT") return DownOnly(e, pk::VK_RSHIFT, pk::kKeyExtended);
  if (upper == "RCTRL") return DownOnly(e, pk::VK_RCONTROL, pk::kKeyExtended);
  if (upper == "RALT") return DownOnly(e, pk::VK_RMENU, pk::kKeyExtended);
  if (upper == "ALTGR") {
    if (legacy) {
      Status s = Legacy(e, kLegacyAltDown);
      return s.ok() ? Legacy(e, kLegacyCtrlDown) : s;
    }
    Status s = DownOnly(e, pk::VK_CONTROL, 0);
    return s.ok() ? DownOnly(e, pk::VK_MENU, pk::kKeyExtended) : s;
  }
  if (upper == "CAPS") return PressKey(e, pk::VK_CAPITAL, 0);
  if (upper == "NUM LOCK") {
    Status s = PressKey(e, pk::VK_NUMLOCK, pk::kKeyExtended);
    return s.ok() ? NoOpKey(e) : s;
  }
  if (upper == "SCROLL LOCK") return PressKey(e, pk::VK_SCROLL, 0);
  if (upper == "PRINT SCREEN") return PressKey(e, pk::VK_SNAPSHOT, 0);
  if (upper == "LWINKEY") return DownOnly(e, pk::VK_LWIN, 0);
  if (upper == "RWINKEY") return DownOnly(e, pk::VK_RWIN, 0);
  if (upper == "MENUKEY") return PressKey(e, pk::VK_APPS, 0);
  if (upper.compare(0, 2, "NP") == 0) return PressKeypad(e, name, upper);
  if (upper == "SPACE" || name == " ")
    return SendJustText(e, " ", MyStrToIntSigned(e.Setting("SK_DELAY")), e.FlagOn("SK_IGNORECAPS"));
  return Status::Ok();
}

// Press>key name[*count]
// Waits SK_DELAY ms before and 10 ms after every press; a count of 0 or below presses nothing.
void DoPress(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  std::string name = params;
  int64_t count = 1;
  if (size_t star = params.find('*'); star != std::string::npos) {
    name = std::string(TrimBlanks(std::string_view(params).substr(0, star)));
    count = MyStrToIntSigned(e.GetVariable(TrimBlanks(std::string_view(params).substr(star + 1))));
  }
  if (e.FlagOn("PRESS_ALLOWVARS")) name = e.GetVariable(name);
  const std::string upper = UpperAscii(name);
  for (int64_t i = 0; i < count && !e.StopRequested(); ++i) {
    e.VRWait(MyStrToIntSigned(e.Setting("SK_DELAY")));
    if (!ReportIfFailed(e, PressNamedKey(e, name, upper))) return;
    e.VRWait(10);
  }
}

// A key-up event of `vk` with its scan code.
Status KeyUp(Engine& e, uint8_t vk, uint32_t flags) {
  pk::Keyboard& kb = e.desktop().keyboard();
  return kb.SendKeyEvent(vk, kb.ScanCode(vk), flags | pk::kKeyUp);
}

Status ReleaseNamedKey(Engine& e, const std::string& upper) {
  const bool legacy = e.FlagOn("SK_LEGACY");
  if (upper == "SHIFT") return legacy ? Legacy(e, kLegacyShiftUp) : KeyUp(e, pk::VK_SHIFT, 0);
  if (upper == "RSHIFT") return KeyUp(e, pk::VK_RSHIFT, pk::kKeyExtended);
  if (upper == "LSHIFT") return KeyUp(e, pk::VK_LSHIFT, 0);
  if (upper == "CTRL") {
    if (legacy) return Legacy(e, kLegacyCtrlUp);
    // Ctrl has always been released with scan code 0.
    return e.desktop().keyboard().SendKeyEvent(pk::VK_CONTROL, 0, pk::kKeyUp);
  }
  if (upper == "RCTRL") return KeyUp(e, pk::VK_RCONTROL, pk::kKeyExtended);
  if (upper == "LCTRL") return KeyUp(e, pk::VK_LCONTROL, 0);
  if (upper == "ALT") return legacy ? Legacy(e, kLegacyAltUp) : KeyUp(e, pk::VK_MENU, 0);
  if (upper == "RALT") return KeyUp(e, pk::VK_RMENU, pk::kKeyExtended);
  if (upper == "LALT") return KeyUp(e, pk::VK_LMENU, 0);
  if (upper == "ALTGR") {
    Status s = legacy ? Legacy(e, kLegacyAltUp) : KeyUp(e, pk::VK_CONTROL, 0);
    if (!s.ok()) return s;
    return legacy ? Legacy(e, kLegacyCtrlUp) : KeyUp(e, pk::VK_MENU, pk::kKeyExtended);
  }
  if (upper == "LWINKEY") return KeyUp(e, pk::VK_LWIN, 0);
  if (upper == "RWINKEY") return KeyUp(e, pk::VK_RWIN, 0);
  return Status::Ok();
}

// Release>key name
void DoRelease(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  const std::string name = e.FlagOn("PRESS_ALLOWVARS") ? e.GetVariable(params) : params;
  ReportIfFailed(e, ReleaseNamedKey(e, UpperAscii(name)));
}

}  // namespace

void RegisterPressReleaseHandlers(HandlerRegistry& r) {
  static const HandlerDef defs[] = {
      {"DoPress", DoPress},
      {"DoRelease", DoRelease},
  };
  r.Add(defs);
}

}  // namespace tw::input
