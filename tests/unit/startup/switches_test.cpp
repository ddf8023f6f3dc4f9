// The process's switches and the script's parameter text.
#include "startup/switches.h"

#include <gtest/gtest.h>

namespace tw::startup {
namespace {

// Checks how switches are read and how a script's embedded parameter text is cleaned.
// ScriptParameterText removes the window switches wherever they stand, trims blanks and then drops
// one leading slash, so "//X=1" gives "/X=1"; lower-case switches and -PAUSE_OPTIONS stay in the
// text. ParseSwitches gets the separate arguments, the joined command line and the embedded text,
// because some switches count in only one of them.
TEST(ScriptParameterText, StripsWindowSwitchesAndOneLeadingSlash) {
  struct Case {
    const char* embedded;
    const char* params;
  } cases[] = {
      {"/LOGFILE=c:\\a.log /X=1", "LOGFILE=c:\\a.log /X=1"},
      {"-HIDE /X=1 -NOSYSTRAY", "X=1"},
      {"/HIDE/NOSTOPKEY -NOSTOPKEY  /X=1 /Y=2 ", "X=1 /Y=2"},
      {"//X=1", "/X=1"},
      {"-PAUSE_OPTIONS /X=1", "-PAUSE_OPTIONS /X=1"},
      {"-hide /X=1", "-hide /X=1"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ScriptParameterText(c.embedded), c.params) << c.embedded;
}

TEST(Switches, WhereEachIsLookedFor) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* embedded;
    Switches expected;
  };
  // Builds an expected value from the defaults plus the named changes, so a row also proves that
  // the other compared fields keep their defaults.
  auto make = [](auto set) {
    Switches s;
    set(s);
    return s;
  };
  const Case cases[] = {
      {"nothing", {"tw"}, "", Switches{}},
      {"lower case has no effect", {"tw", "-hide", "/nosystray", "-nostopkey"}, "", Switches{}},
      {"inside a longer word still counts", {"tw", "/VALUE=A-HIDEB"}, "", make([](Switches& s) {
         s.hide = true;
       })},
      {"hide from the embedded text also re-hides", {"tw"}, "/X=1 /HIDE", make([](Switches& s) {
         s.hide = s.rehideOnActivate = true;
       })},
      {"no stop key on the process command line keeps the hint",
       {"tw", "/NOSTOPKEY"},
       "",
       make([](Switches& s) { s.noStopKey = true; })},
      {"no stop key in the embedded text changes the hint", {"tw"}, "-NOSTOPKEY", make([](Switches& s) {
         // From the embedded text the switch also replaces the tray hint; from the process command
         // line it leaves the default hint.
         s.noStopKey = true;
         s.trayHint = kPlainTrayHint;
       })},
      {"tray from either", {"tw"}, "/NOSYSTRAY", make([](Switches& s) { s.noTrayIcon = true; })},
      {"keep the log open only from the process", {"tw"}, "-KEEPLOGOPEN", Switches{}},
      {"keep the log open", {"tw", "/KEEPLOGOPEN"}, "", make([](Switches& s) { s.keepLogOpen = true; })},
      {"pause options from either", {"tw"}, "-PAUSE_OPTIONS", make([](Switches& s) {
         s.pauseOptions = true;
       })},
      {"compile in the first argument, trimmed", {"tw", " -COMPILE "}, "", make([](Switches& s) {
         // Only the first argument after the program name counts, compared after trimming: "
         // -COMPILE " matches, but "run" followed by "-COMPILE" does not.
         s.compile = true;
       })},
      {"compile elsewhere does not count", {"tw", "run", "-COMPILE"}, "", Switches{}},
  };
  for (const Case& c : cases) {
    Switches got = ParseSwitches(c.args, JoinCommandLine(c.args), c.embedded);
    const Switches& e = c.expected;
    EXPECT_EQ(got.hide, e.hide) << c.what;
    EXPECT_EQ(got.rehideOnActivate, e.rehideOnActivate) << c.what;
    EXPECT_EQ(got.noTrayIcon, e.noTrayIcon) << c.what;
    EXPECT_EQ(got.noStopKey, e.noStopKey) << c.what;
    EXPECT_EQ(got.trayHint, e.trayHint) << c.what;
    EXPECT_EQ(got.keepLogOpen, e.keepLogOpen) << c.what;
    EXPECT_EQ(got.pauseOptions, e.pauseOptions) << c.what;
    EXPECT_EQ(got.compile, e.compile) << c.what;
  }
}

}  // namespace
}  // namespace tw::startup
