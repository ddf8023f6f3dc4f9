// WINDOW_OPEN never fires for a window of the engine's own process, even when it is the only
// registration whose title matches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "interp/engine.h"
#include "platform/sim/sim_desktop.h"
#include "support/engine_fixture.h"

namespace tw {
namespace {

TEST(EventWatcher, WindowOpenIgnoresTheEnginesOwnWindows) {
  const std::string text = "[desktop]\nforeground=1\n[window 1]\ntitle=Other Window\npid=4242\n"
                           "[window 2]\ntitle=Own Dialog\npid=" + std::to_string(getpid()) + "\n";
  std::string error;
  auto desktop = platform::sim::SimDesktop::FromText(text, error);
  ASSERT_TRUE(desktop) << error;
  test::ScriptOutcome r = test::RunScriptText(
      "Let>v_own=0\nLet>v_other=0\n"
      "OnEvent>WINDOW_OPEN,Other*,1,Other\n"
      "OnEvent>WINDOW_OPEN,Own*,1,Own\n"
      "OnEvent>WINDOW_OPEN,Own Dialog,1,Own\n"
      "Wait>0.05\n"
      "SOWriteLn>own=%v_own% other=%v_other%\n"
      "Exit>0\n"
      "SRT>Own\n  Let>v_own=1\nEND>Own\n"
      "SRT>Other\n  Let>v_other=1\nEND>Other\n",
      {}, [&](EngineOptions& o) { o.desktop = desktop.get(); });
  EXPECT_EQ(r.out, "own=0 other=1\n");
}

}  // namespace
}  // namespace tw
