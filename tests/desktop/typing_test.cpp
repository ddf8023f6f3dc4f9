// Typing through the X11 keyboard into a real X client: every character arrives, in order, also
// while another client changes the keyboard mapping and while the person holds a Shift.
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "desktop/x_desktop_fixture.h"
#include "platform/x11/x11_input.h"

namespace tw::platform::x11::testing {
namespace {

// A deterministic text of `length` characters: mostly ASCII, with Latin-1 letters of both cases,
// Greek, CJK, emoji beyond the BMP and combining marks after letters.
std::u32string MixedText(size_t length, unsigned seed) {
  const std::u32string special = U"ÅåÄäÖöÉéÑñßÿÆæ" U"αβγδΩΣλπ" U"漢字日本語中文" U"😀🎉🚀🐍" U"\u0301\u0308\u0327";
  std::mt19937 rnd(seed);
  std::u32string out;
  while (out.size() < length) {
    unsigned r = rnd() % 100;
    if (r < 70) out += static_cast<char32_t>(0x20 + rnd() % 95);
    else out += special[rnd() % special.size()];
  }
  return out;
}

class TypingTest : public XDesktopTest {};

// The text needs more characters without a key than there are spare keycodes, so keycodes are
// re-bound all the time, while the client re-reads the mapping on every change and falls behind
// by seconds on a loaded machine: it must still read every key with the binding it was typed with.
TEST_F(TypingTest, TenThousandMixedCharactersArriveExactlyWhileTheMappingChanges) {
  StartClient();
  auto keyboard = MakeKeyboard(*m_engine);
  // Another client rewrites the keysyms of a key nobody presses here (F12) as fast as it can.
  std::atomic<bool> done{false};
  std::atomic<int> changes{0};
  std::thread changer([&] {
    Display* d = XOpenDisplay(nullptr);
    int keycode = XKeysymToKeycode(d, XK_F12), width = 0;
    KeySym* original = XGetKeyboardMapping(d, keycode, 1, &width);
    std::vector<KeySym> changed(original, original + width);
    changed[0] = XK_F11;
    for (int i = 0; !done; ++i) {
      XChangeKeyboardMapping(d, keycode, width, i % 2 ? original : changed.data(), 1);
      XSync(d, False);
      ++changes;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XChangeKeyboardMapping(d, keycode, width, original, 1);
    XFree(original);
    XCloseDisplay(d);
  });
  std::u32string text = MixedText(10000, 7);
  TypeText(*keyboard, text);
  done = true;
  changer.join();
  std::string expected = Utf8(text);
  std::string got = WaitForText(expected.size(), 60000);
  EXPECT_GT(changes.load(), 10);
  EXPECT_EQ(got.size(), expected.size());
  size_t at = std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin();
  EXPECT_TRUE(got == expected) << "first difference at byte " << at << ": got \""
                               << got.substr(at > 20 ? at - 20 : 0, 60) << "\"";
}

TEST_F(TypingTest, AShiftThePersonHoldsDoesNotLeakAndStaysHeld) {
  StartClient();
  auto keyboard = MakeKeyboard(*m_engine);
  const unsigned rightShift = 62;
  PersonKey(rightShift, true);
  std::u32string text = U"lower case, UPPER CASE, digits 123 and åé漢😀 mixed";
  TypeText(*keyboard, text);
  std::string got = WaitForText(Utf8(text).size(), 10000);
  char keys[32];
  XQueryKeymap(m_person, keys);
  bool stillHeld = keys[rightShift / 8] & (1 << (rightShift % 8));
  PersonKey(rightShift, false);
  EXPECT_EQ(got, Utf8(text));
  EXPECT_TRUE(stillHeld) << "the person's Shift was not pressed again after typing";
}

TEST_F(TypingTest, KeysTheScriptHoldsApplyAndAreReleasedAtTheEnd) {
  StartClient();
  auto keyboard = MakeKeyboard(*m_engine);
  // Press>Shift then abc gives ABC; the character without a key is typed as itself.
  ASSERT_TRUE(keyboard->SendKeyEvent(VK_SHIFT, keyboard->ScanCode(VK_SHIFT), 0).ok());
  TypeText(*keyboard, U"abcé");
  EXPECT_EQ(keyboard->KeyState(VK_SHIFT) & 0x8000, 0x8000);
  keyboard->ReleaseHeldKeys();
  EXPECT_EQ(keyboard->KeyState(VK_SHIFT) & 0x8000, 0);
  TypeText(*keyboard, U"d");
  EXPECT_EQ(WaitForText(6, 5000), "ABCéd");
}

TEST_F(TypingTest, AltCodesTypeWindows1252BytesAndCodePoints) {
  StartClient();
  auto keyboard = MakeKeyboard(*m_engine);
  for (uint32_t code : {0x41u, 0x80u, 0xE9u, 0x3A9u})  // A, the euro sign, é, Ω
    ASSERT_TRUE(keyboard->TypeAltCode(code).ok());
  EXPECT_EQ(WaitForText(Utf8(U"A€éΩ").size(), 5000), Utf8(U"A€éΩ"));
}

TEST_F(TypingTest, KeyScanFollowsTheLayout) {
  auto keyboard = MakeKeyboard(*m_engine);
  struct Case {
    char32_t ch;
    uint16_t scan;
  } cases[] = {
      {U'a', 'A'}, {U'A', 'A' | kScanShift << 8}, {U'1', '1'}, {U'!', '1' | kScanShift << 8},
      {U' ', VK_SPACE}, {U';', VK_OEM_1}, {U'"', VK_OEM_7 | kScanShift << 8}, {U'\r', VK_RETURN},
      {U'é', kNoKey}, {U'漢', kNoKey}, {U'😀', kNoKey},
  };
  for (const Case& c : cases) EXPECT_EQ(keyboard->KeyScan(c.ch), c.scan) << static_cast<unsigned>(c.ch);
  EXPECT_EQ(keyboard->ScanCode('A'), 0x1E);
  EXPECT_EQ(keyboard->ScanCode(VK_ESCAPE), 0x01);
  EXPECT_EQ(keyboard->ScanCode(VK_HOME), 0x47);
}

TEST_F(TypingTest, LockKeysToggleAndReadBack) {
  auto keyboard = MakeKeyboard(*m_engine);
  for (uint8_t vk : {VK_CAPITAL, VK_NUMLOCK}) {
    bool before = keyboard->KeyState(vk) & 1;
    uint32_t ext = vk == VK_NUMLOCK ? kKeyExtended : 0;
    ASSERT_TRUE(keyboard->SendKeyEvent(vk, keyboard->ScanCode(vk), ext).ok());
    ASSERT_TRUE(keyboard->SendKeyEvent(vk, keyboard->ScanCode(vk), ext | kKeyUp).ok());
    EXPECT_NE(keyboard->KeyState(vk) & 1, before ? 1 : 0) << int(vk);
    ASSERT_TRUE(keyboard->SendKeyEvent(vk, keyboard->ScanCode(vk), ext).ok());
    ASSERT_TRUE(keyboard->SendKeyEvent(vk, keyboard->ScanCode(vk), ext | kKeyUp).ok());
    EXPECT_EQ(keyboard->KeyState(vk) & 1, before ? 1 : 0) << int(vk);
  }
}

TEST_F(TypingTest, BorrowedKeycodesAreRestoredWhenTheKeyboardGoes) {
  int minKc, maxKc;
  XDisplayKeycodes(m_person, &minKc, &maxKc);
  auto emptyKeycodes = [&] {
    int width = 0;
    KeySym* syms = XGetKeyboardMapping(m_person, minKc, maxKc - minKc + 1, &width);
    int empty = 0;
    for (int kc = 0; kc <= maxKc - minKc; ++kc) {
      bool any = false;
      for (int l = 0; l < width; ++l) any |= syms[kc * width + l] != NoSymbol;
      empty += !any;
    }
    XFree(syms);
    return empty;
  };
  int before = emptyKeycodes();
  ASSERT_GT(before, 0);
  {
    StartClient();
    auto keyboard = MakeKeyboard(*m_engine);
    ASSERT_TRUE(keyboard->TypeUnicodeChar(U'Ж').ok());
    ASSERT_TRUE(keyboard->TypeUnicodeChar(U'Щ').ok());
    EXPECT_EQ(emptyKeycodes(), before - 2);
  }
  EXPECT_EQ(emptyKeycodes(), before);
  EXPECT_EQ(WaitForText(4, 5000), Utf8(U"ЖЩ"));
}

}  // namespace
}  // namespace tw::platform::x11::testing
