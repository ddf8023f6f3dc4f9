// The key primitives against the simulated desktop: the legacy sender's held modifiers, what
// typing produces in the focused window, and the stop key during long typing.
#include "commands/input/key_primitives.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "interp/engine.h"
#include "platform/sim/sim_desktop.h"
#include "support/engine_fixture.h"

namespace tw::input {
namespace {

using Lines = std::vector<std::string>;

const char kEditor[] =
    "[desktop]\n"
    "foreground=1\n"
    "%s"
    "[window 1]\n"
    "title=Editor\n";

std::unique_ptr<platform::sim::SimDesktop> MakeDesktop(const std::string& desktopLines = "") {
  char text[512];
  std::snprintf(text, sizeof text, kEditor, desktopLines.c_str());
  std::string error;
  auto d = platform::sim::SimDesktop::FromText(text, error);
  EXPECT_TRUE(d) << error;
  return d;
}

// An engine on the given desktop, with its stop key grabbed as a run from the command line has.
struct SimEngine {
  explicit SimEngine(platform::sim::SimDesktop& desktop) : ui(std::tmpfile()) {
    EngineOptions o;
    o.args = {"tarnwick"};
    o.firstScriptArg = 0;
    o.exePath = "/proc/self/exe";
    o.out = std::tmpfile();
    o.ui = &ui;
    o.desktop = &desktop;
    engine = std::make_unique<Engine>(o);
    (void)desktop.session().GrabStopAndPauseKeys([this] { engine->Stop(); }, [] {});
  }
  platform::ConsoleUi ui;
  std::unique_ptr<Engine> engine;
};

TEST(LegacyKeys, HeldModifierSkipsTheAutomaticOnes) {
  struct Case {
    std::u32string codes;
    Lines actions;
  };
  const Case cases[] = {
      // A letter needing Shift gets Shift around it (scan code 0), Shift first, Shift last.
      {U"A", {"key down SHIFT scan=0", "key down A scan=30", "key up A scan=30", "key up SHIFT scan=0"}},
      // Code 250 holds Shift: the letter after it presses no Shift of its own.
      {U"\u00FAA", {"key down SHIFT scan=42", "key down A scan=30", "key up A scan=30"}},
      // Releasing ends the hold: the next shifted letter brings its own Shift again.
      {U"\u00FA\u00FBA",
       {"key down SHIFT scan=42", "key up SHIFT scan=42", "key down SHIFT scan=0", "key down A scan=30",
        "key up A scan=30", "key up SHIFT scan=0"}},
      // Navigation and function codes, control characters.
      {U"\u00F0\u00E4\u00EF\t", {"key down HOME scan=71", "key up HOME scan=71", "key down F1 scan=59",
                                 "key up F1 scan=59", "key down F12 scan=88", "key up F12 scan=88",
                                 "key down TAB scan=15", "key up TAB scan=15"}},
      // A character without a key has no legacy code: nothing.
      {U"\u4E2D", {}},
  };
  for (const Case& c : cases) {
    auto desktop = MakeDesktop();
    SimEngine se(*desktop);
    ASSERT_TRUE(SendKeys(*se.engine, c.codes).ok());
    EXPECT_EQ(desktop->Actions(), c.actions);
  }
}

TEST(TypeText, WhatTheFocusedWindowReceives) {
  struct Case {
    const char* desktopLines;
    bool noCaps;
    std::string text, typed;
  };
  const Case cases[] = {
      {"", false, "Hello, World! 1+1=2", "Hello, World! 1+1=2"},
      {"caps_lock=1\n", false, "aB", "Ab"},
      {"caps_lock=1\n", true, "aB", "aB"},
      // Caps Lock leaves digits and punctuation alone, with or without SK_IGNORECAPS.
      {"caps_lock=1\n", true, "1!", "1!"},
      {"", false, "é€中😀", "é€中😀"},
  };
  for (const Case& c : cases) {
    auto desktop = MakeDesktop(c.desktopLines);
    SimEngine se(*desktop);
    ASSERT_TRUE(SendJustText(*se.engine, c.text, 0, c.noCaps).ok());
    EXPECT_EQ(desktop->TypedText(1), c.typed) << c.text;
  }
}

TEST(TypeText, ShiftHeldByTheScriptAppliesToTypedLetters) {
  auto desktop = MakeDesktop();
  test::ScriptOutcome r = test::RunScriptText("Press>Shift\nSend>abc\nRelease>Shift\nSend>abc\n", {},
                                              [&](EngineOptions& o) { o.desktop = desktop.get(); });
  EXPECT_EQ(desktop->TypedText(1), "ABCabc");
  EXPECT_EQ(r.boxes, "");
}

TEST(TypeText, TheStopKeyEndsTypingBeforeTheNextCharacter) {
  // The stop key comes 200 ms in; 400 characters at 5 ms each would take two seconds.
  for (const char* delay : {"5", "0"}) {
    auto desktop = MakeDesktop("stop_after_ms=200\n");
    SimEngine se(*desktop);
    const std::string text(delay[0] == '0' ? 200000 : 400, 'x');
    ASSERT_TRUE(SendJustText(*se.engine, text, std::atoi(delay), false).ok());
    EXPECT_TRUE(se.engine->StopRequested());
    const std::string typed = desktop->TypedText(1);
    EXPECT_LT(typed.size(), text.size()) << "SK_DELAY " << delay;
    EXPECT_EQ(typed, std::string(typed.size(), 'x'));
  }
}

}  // namespace
}  // namespace tw::input
