// The desktop-free rules of the event kinds: which key a KEY_DOWN names, its modifier codes,
// the pixel and colour forms, the date and time forms.
#include "commands/events/event_kinds.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/virtual_keys.h"

namespace tw::events {
namespace {

using namespace tw::platform;

TEST(EventKinds, TypesAreComparedWithoutCase) {
  EXPECT_EQ(KindOf("key_down"), EventKind::KeyDown);
  EXPECT_EQ(KindOf("Window_NotOpen"), EventKind::WindowNotOpen);
  EXPECT_EQ(KindOf("custom"), EventKind::Custom);
  EXPECT_EQ(KindOf("WINDOW_OPENED"), EventKind::Unknown);
  EXPECT_EQ(KindOf(""), EventKind::Unknown);
}

TEST(EventKinds, KeyOfInfo) {
  // A layout where 'a' is key 0x41, 'A' is Shift+0x41 and '€' has no key.
  auto scan = [](char32_t ch) -> uint16_t {
    if (ch == U'a') return 0x41;
    if (ch == U'A') return 0x141;
    if (ch == U'é') return 0x2BA;
    return kNoKey;
  };
  struct Case {
    const char* info;
    std::optional<uint8_t> vk;
  } cases[] = {
      {"a", 0x41},   {"A", 0x41},  // the low byte only: modifiers of the key scan do not count
      {"é", 0xBA},                 // one character of several bytes
      {"€", std::nullopt},         // no key types it
      {"VK27", 27},  {"vk27", 27}, {"Vk255", 255},
      {"VK256", std::nullopt},  {"VK", std::nullopt},   {"VK-1", std::nullopt},
      {"VK 27", std::nullopt},  {"VK27x", std::nullopt}, {"ab", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyOfInfo(c.info, scan), c.vk) << c.info;
}

TEST(EventKinds, ModifierCodes) {
  struct Case {
    const char* code;
    std::set<uint8_t> down;
    bool holds;
  } cases[] = {
      {"0", {}, true},
      {"0", {VK_SHIFT}, false},
      {"0", {VK_RWIN}, false},
      {"1", {VK_SHIFT}, true},
      {"1", {VK_SHIFT, VK_CONTROL}, true},  // codes 1 to 8 leave the other modifiers free
      {"1", {VK_CONTROL}, false},
      {"2", {VK_CONTROL}, true},
      {"3", {VK_MENU}, true},
      {"4", {VK_SHIFT, VK_MENU}, true},
      {"4", {VK_SHIFT}, false},
      {"5", {VK_CONTROL, VK_MENU}, true},
      {"5", {VK_MENU}, false},
      {"6", {VK_SHIFT, VK_CONTROL}, true},
      {"6", {VK_CONTROL}, false},
      {"7", {VK_SHIFT, VK_CONTROL, VK_MENU}, true},
      {"7", {VK_SHIFT, VK_CONTROL}, false},
      {"8", {VK_LWIN}, true},
      {"8", {VK_RWIN}, true},
      {"8", {VK_SHIFT}, false},
      {"9", {}, false},
      {"", {}, false},
      {"01", {}, false},
      {"a", {}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ModifierCodeHolds(c.code, [&](uint8_t vk) { return c.down.count(vk) > 0; }), c.holds)
        << "code " << c.code << " with " << c.down.size() << " modifiers down";
}

TEST(EventKinds, PixelAndColourForms) {
  EXPECT_EQ(PixelPointOf("10:20")->x, 10);
  EXPECT_EQ(PixelPointOf("10:20")->y, 20);
  EXPECT_EQ(PixelPointOf(" 7 : 8 ")->y, 8);
  EXPECT_FALSE(PixelPointOf("10,20"));
  EXPECT_FALSE(PixelPointOf("10:"));
  EXPECT_FALSE(PixelPointOf("x:20"));
  EXPECT_EQ(ColourOf("255"), 255);
  EXPECT_EQ(ColourOf("16777215"), 16777215);
  EXPECT_FALSE(ColourOf("red"));
  EXPECT_FALSE(ColourOf("255.0"));
}

TEST(EventKinds, DateAndTimeForms) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 7;
  EXPECT_EQ(DateText(t), "20260105");
  EXPECT_EQ(TimeText(t), "0907");
}

}  // namespace
}  // namespace tw::events
