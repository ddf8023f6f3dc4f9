// The sandbox limits that fuzzing and dry runs rely on: each ends or confines the run.
#include <gtest/gtest.h>

#include "interp/engine.h"
#include "support/engine_fixture.h"

namespace tw {
namespace {

// Runs each small script with one option of EngineOptions tightened by the case's adjust function,
// and compares the whole output with the text expected under that limit.
struct LimitCase {
  const char* what;
  std::function<void(EngineOptions&)> adjust;
  const char* script;
  const char* expectedOut;
};

TEST(Sandbox, LimitsConfineTheRun) {
  // In the doubling case r starts at 2 bytes and doubles on each round. A value of exactly 1024
  // bytes is still accepted and printed; the next, 2048, passes the limit and ends the run, the
  // only way out of the Goto loop.
  const LimitCase cases[] = {
      {"line limit", [](EngineOptions& o) { o.maxLines = 3; }, "SOWriteLn>1\nSOWriteLn>2\nSOWriteLn>3\nSOWriteLn>4\n",
       "1\n2\n3\n"},
      {"value limit ends text doubling",
       [](EngineOptions& o) { o.maxValueBytes = 1024; },
       "Let>r=ab\nLabel>again\nLet>r=%r%%r%\nLength>%r%,n\nSOWriteLn>%n%\nGoto>again\n",
       "4\n8\n16\n32\n64\n128\n256\n512\n1024\n"},
      {"rejected codes do nothing",
       [](EngineOptions& o) { o.allowCode = [](std::string_view code) { return code != "SOW"; }; },
       "SOWrite>hidden\nSOWriteLn>shown\n", "shown\n"},
      {"no wait lasts longer than the cap", [](EngineOptions& o) { o.maxWaitMs = 0; }, "Wait>3600\nSOWriteLn>done\n",
       "done\n"},
  };
  for (const LimitCase& c : cases) {
    test::ScriptOutcome r = test::RunScriptText(c.script, {}, c.adjust);
    EXPECT_EQ(r.out, c.expectedOut) << c.what;
  }
}

}  // namespace
}  // namespace tw
