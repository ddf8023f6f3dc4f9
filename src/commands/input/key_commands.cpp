// Handlers of the key commands: typing text and character codes, the lock keys, waiting for a
// key, blocking the person's input.
#include <string>

#include "commands/desktop_ready.h"
#include "commands/input/input_family.h"
#include "commands/input/key_primitives.h"
#include "interp/engine.h"
#include "interp/text.h"
#include "interp/variable_store.h"

namespace tw::input {

namespace {

using platform::Keyboard;

// Send>text
void vrSendKeys(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  const std::string text = e.GetVariable(params);
  const bool noCaps = e.FlagOn("SK_IGNORECAPS");
  const int64_t delay = MyStrToIntSigned(e.Setting("SK_DELAY"));
  ReportIfFailed(e, SendJustText(e, text, delay, noCaps));
}

// Ansi>code[,code...]
void vrAnsi(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  Keyboard& kb = e.desktop().keyboard();
  size_t start = 0;
  while (start <= params.size()) {
    size_t comma = params.find(',', start);
    if (comma == std::string::npos) comma = params.size();
    const uint32_t code = MyStrToInt(e.GetVariable(params.substr(start, comma - start))) & 0xFFFF;
    if (!ReportIfFailed(e, kb.TypeAltCode(code))) return;
    start = comma + 1;
  }
}

// Turns a lock key on or off by pressing it once when its state differs.
void SetLock(Engine& e, uint8_t vk, bool on) {
  if (!DesktopReady(e)) return;
  Keyboard& kb = e.desktop().keyboard();
  const unsigned toggled = kb.KeyState(vk) & 0xFF;
  if (on ? toggled != 0 : toggled != 1) return;
  const bool numLock = vk == platform::VK_NUMLOCK;
  platform::Status s = PressKey(e, vk, numLock ? uint32_t{platform::kKeyExtended} : 0u);
  // Num Lock is followed by a no-op key event, as the keypad keys of Press are.
  if (s.ok() && numLock) s = kb.SendKeyEvent(0, 0, 0);
  e.ProcessMessages();
  ReportIfFailed(e, s);
}

// CapsOn / CapsOff / NumLockOn / NumLockOff / ScrollLockOn / ScrollLockOff (no parameters)
void vrCapsOn(Engine& e, const std::string&) { SetLock(e, platform::VK_CAPITAL, true); }
void vrCapsOff(Engine& e, const std::string&) { SetLock(e, platform::VK_CAPITAL, false); }
void vrNumLockOn(Engine& e, const std::string&) { SetLock(e, platform::VK_NUMLOCK, true); }
void vrNumLockOff(Engine& e, const std::string&) { SetLock(e, platform::VK_NUMLOCK, false); }
void vrScrollOn(Engine& e, const std::string&) { SetLock(e, platform::VK_SCROLL, true); }
void vrScrollOff(Engine& e, const std::string&) { SetLock(e, platform::VK_SCROLL, false); }

// WaitKeyDown>key  (one character, or VK followed by a decimal virtual-key code)
// Waits without a time-out until the key is down or the script is stopped. Virtual key 0 (any
// other parameter) never reads as down.
void WaitKeyDown(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  Keyboard& kb = e.desktop().keyboard();
  const std::string key = e.GetVariable(params);
  uint8_t vk = 0;
  if (!key.empty() && CodePointCount(key) == 1) {
    uint32_t cp = 0;
    if (DecodeUtf8(key, 0, cp) == 0) cp = Cp1252ToCodePoint(static_cast<unsigned char>(key[0]));
    vk = static_cast<uint8_t>(kb.KeyScan(cp) & 0xFF);
  } else if (StartsWithNoCase(key, "VK")) {
    vk = static_cast<uint8_t>(MyStrToInt(std::string_view(key).substr(2)) & 0xFF);
  }
  while (!e.StopRequested() && !(e.HasRun() && e.run0().Terminated)) {
    if (vk != 0 && (kb.KeyState(vk) & 0x8000) != 0) return;
    e.VRWait(250);
  }
}

// BlockInput>1 blocks the person's keyboards and pointers, anything else unblocks them.
// Where blocking is impossible (no desktop, or the desktop cannot block) it silently does
// nothing, as the command has always done where the system lacks the function.
void vrBlockInput(Engine& e, const std::string& params) {
  const bool block = e.GetVariable(params) == "1";
  if (!e.desktop().Available()) return;
  platform::Status s = e.desktop().keyboard().BlockInput(block);
  if (s.failure == platform::Failure::Unsupported) return;
  if (!ReportIfFailed(e, s)) return;
  e.Family<InputRunState>().inputBlocked = block;
}

}  // namespace

void RegisterKeyHandlers(HandlerRegistry& r) {
  static const HandlerDef defs[] = {
      {"vrSendKeys", vrSendKeys},     {"vrAnsi", vrAnsi},
      {"vrCapsOn", vrCapsOn},         {"vrCapsOff", vrCapsOff},
      {"vrNumLockOn", vrNumLockOn},   {"vrNumLockOff", vrNumLockOff},
      {"vrScrollOn", vrScrollOn},     {"vrScrollOff", vrScrollOff},
      {"WaitKeyDown", WaitKeyDown},   {"vrBlockInput", vrBlockInput},
  };
  r.Add(defs);
}

}  // namespace tw::input
