// The US keyboard layout of the simulated desktop.
#include "platform/sim/us_layout.h"

#include <cstdio>

#include "commands/regex_encodings/windows1252.h"
#include "interp/text.h"
#include "platform/virtual_keys.h"

namespace tw::platform::sim {

namespace {

// The punctuation keys: unshifted and shifted character of each.
struct PunctuationKey {
  uint8_t vk;
  char plain, shifted;
};
// Both directions read this table: UsKeyScan turns a character into key and shift, UsKeyChar turns
// key and shift into a character, so one row keeps them in step. VK_OEM_102 is left out because
// its characters are already on VK_OEM_5.
constexpr PunctuationKey kPunctuation[] = {
    {VK_OEM_3, '`', '~'},      {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PLUS, '=', '+'},
    {VK_OEM_4, '[', '{'},      {VK_OEM_6, ']', '}'},     {VK_OEM_5, '\\', '|'},
    {VK_OEM_1, ';', ':'},      {VK_OEM_7, '\'', '"'},    {VK_OEM_COMMA, ',', '<'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
};
// The shifted characters of the digit row, '0' first.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

// Set-1 scan codes of the letters A..Z.
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// Keypad 0..9.
constexpr uint8_t kKeypadScan[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};

struct NamedKey {
  uint8_t vk;
  const char* name;
  uint8_t scan;
};
// Keys whose scan code or name can't be computed from a range. Scan codes repeat, for example 83
// for both DELETE and DECIMAL and 42 for SHIFT and LSHIFT, so a scan code doesn't identify one
// key.
constexpr NamedKey kNamedKeys[] = {
    {VK_BACK, "BACK", 14},         {VK_TAB, "TAB", 15},           {VK_RETURN, "RETURN", 28},
    {VK_SHIFT, "SHIFT", 42},       {VK_CONTROL, "CONTROL", 29},   {VK_MENU, "MENU", 56},
    {VK_PAUSE, "PAUSE", 69},       {VK_CAPITAL, "CAPITAL", 58},   {VK_ESCAPE, "ESCAPE", 1},
    {VK_SPACE, "SPACE", 57},       {VK_PRIOR, "PRIOR", 73},       {VK_NEXT, "NEXT", 81},
    {VK_END, "END", 79},           {VK_HOME, "HOME", 71},         {VK_LEFT, "LEFT", 75},
    {VK_UP, "UP", 72},             {VK_RIGHT, "RIGHT", 77},       {VK_DOWN, "DOWN", 80},
    {VK_SNAPSHOT, "SNAPSHOT", 84}, {VK_INSERT, "INSERT", 82},     {VK_DELETE, "DELETE", 83},
    {VK_LWIN, "LWIN", 91},         {VK_RWIN, "RWIN", 92},         {VK_APPS, "APPS", 93},
    {VK_MULTIPLY, "MULTIPLY", 55}, {VK_ADD, "ADD", 78},           {VK_SUBTRACT, "SUBTRACT", 74},
    {VK_DECIMAL, "DECIMAL", 83},   {VK_DIVIDE, "DIVIDE", 53},     {VK_NUMLOCK, "NUMLOCK", 69},
    {VK_SCROLL, "SCROLL", 70},     {VK_LSHIFT, "LSHIFT", 42},     {VK_RSHIFT, "RSHIFT", 54},
    {VK_LCONTROL, "LCONTROL", 29}, {VK_RCONTROL, "RCONTROL", 29}, {VK_LMENU, "LMENU", 56},
    {VK_RMENU, "RMENU", 56},       {VK_OEM_1, "OEM_1", 39},       {VK_OEM_PLUS, "OEM_PLUS", 13},
    {VK_OEM_COMMA, "OEM_COMMA", 51}, {VK_OEM_MINUS, "OEM_MINUS", 12},
    {VK_OEM_PERIOD, "OEM_PERIOD", 52}, {VK_OEM_2, "OEM_2", 53},   {VK_OEM_3, "OEM_3", 41},
    {VK_OEM_4, "OEM_4", 26},       {VK_OEM_5, "OEM_5", 43},       {VK_OEM_6, "OEM_6", 27},
    {VK_OEM_7, "OEM_7", 40},       {VK_OEM_102, "OEM_102", 86},
};

// Linear search; the pointer refers to the static table and stays valid. Null means no row, which
// callers must handle.
const NamedKey* FindNamed(uint8_t vk) {
  for (const NamedKey& k : kNamedKeys)
    if (k.vk == vk) return &k;
  return nullptr;
}

}  // namespace

uint16_t UsKeyScan(char32_t ch) {
  // The key fills the low byte and kScanShift is moved into the high byte, so the two can't
  // overlap.
  auto with = [](uint8_t vk, bool shift) { return static_cast<uint16_t>(vk | (shift ? kScanShift << 8 : 0)); };
  if (ch >= 'a' && ch <= 'z') return with(static_cast<uint8_t>(ch - 'a' + 'A'), false);
  if (ch >= 'A' && ch <= 'Z') return with(static_cast<uint8_t>(ch), true);
  if (ch >= '0' && ch <= '9') return with(static_cast<uint8_t>(ch), false);
  // These keys need no shift. Only '\r' maps to Return; '\n' matches nothing here or below and
  // ends as kNoKey.
  switch (ch) {
    case ' ': return VK_SPACE;
    case '\r': return VK_RETURN;
    case '\t': return VK_TAB;
    case 8: return VK_BACK;
    case 27: return VK_ESCAPE;
    default: break;
  }
  // The index is the digit: '@' stands at 2, giving key '2' with shift. Stopping at 10 keeps the
  // string's terminating NUL from matching ch 0.
  for (int d = 0; d < 10; ++d)
    if (ch == static_cast<char32_t>(kShiftedDigits[d])) return with(static_cast<uint8_t>('0' + d), true);
  for (const PunctuationKey& k : kPunctuation) {
    if (ch == static_cast<char32_t>(k.plain)) return with(k.vk, false);
    if (ch == static_cast<char32_t>(k.shifted)) return with(k.vk, true);
  }
  return kNoKey;
}

uint8_t UsScanCode(uint8_t vk) {
  if (vk >= 'A' && vk <= 'Z') return kLetterScan[vk - 'A'];
  // The row runs 1 to 9 and then 0, so '1' gives 2, '9' gives 10, and '0' needs its own line with
  // 11.
  if (vk >= '1' && vk <= '9') return static_cast<uint8_t>(vk - '1' + 2);
  if (vk == '0') return 11;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return kKeypadScan[vk - VK_NUMPAD0];
  // F1 to F10 give 59 to 68. The next codes, 69 and 70, belong to NUMLOCK and SCROLL, so F11 and
  // F12 are set apart.
  if (vk >= VK_F1 && vk < VK_F1 + 10) return static_cast<uint8_t>(59 + vk - VK_F1);
  if (vk == VK_F1 + 10) return 87;
  if (vk == VK_F1 + 11) return 88;
  // F13 to F23 give 100 to 110; F24 breaks the run.
  if (vk >= VK_F13 && vk < VK_F24) return static_cast<uint8_t>(100 + vk - VK_F13);
  if (vk == VK_F24) return 118;
  const NamedKey* k = FindNamed(vk);
  return k ? k->scan : 0;
}

// Ranges are named by arithmetic before the table is searched, and a key in neither gets its hex
// value, so the result is never empty.
std::string VirtualKeyName(uint8_t vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, static_cast<char>(vk));
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return "NUMPAD" + std::to_string(vk - VK_NUMPAD0);
  if (vk >= VK_F1 && vk <= VK_F24) return "F" + std::to_string(vk - VK_F1 + 1);
  if (const NamedKey* k = FindNamed(vk)) return k->name;
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", vk);
  return buf;
}

char32_t UsKeyChar(uint8_t vk, bool shift, bool capsLock, bool numLock) {
  // Shift and Caps Lock cancel each other: with both on, 'A' types 'a'. Caps Lock affects letters
  // only; no later branch reads it.
  if (vk >= 'A' && vk <= 'Z') return (shift != capsLock) ? vk : static_cast<char32_t>(vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9') return shift ? static_cast<char32_t>(kShiftedDigits[vk - '0']) : vk;
  for (const PunctuationKey& k : kPunctuation)
    if (k.vk == vk) return static_cast<char32_t>(shift ? k.shifted : k.plain);
  // Num Lock on, Shift inverts the keypad to its navigation keys, as on a PC.
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return numLock && !shift ? U'0' + (vk - VK_NUMPAD0) : 0;
  // The keypad operators ignore Shift and Num Lock, while the decimal key follows the same rule as
  // the keypad digits.
  switch (vk) {
    case VK_SPACE: return U' ';
    case VK_RETURN: return U'\r';
    case VK_TAB: return U'\t';
    case VK_BACK: return 8;
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return U'*';
    case VK_ADD: return U'+';
    case VK_SUBTRACT: return U'-';
    case VK_DIVIDE: return U'/';
    case VK_DECIMAL: return numLock && !shift ? U'.' : 0;
    // Not reversible: UsKeyScan answers VK_OEM_5 for both of these characters.
    case VK_OEM_102: return shift ? U'|' : U'\\';
    default: return 0;
  }
}

char32_t Windows1252ToUnicode(uint8_t byte) {
  uint32_t cp = 0;
  // Converts by way of UTF-8 and decodes the character at offset 0. The count constructor makes a
  // one-byte string even for byte 0.
  DecodeUtf8(Cp1252ToUtf8(std::string(1, static_cast<char>(byte))), 0, cp);
  return cp;
}

}  // namespace tw::platform::sim
