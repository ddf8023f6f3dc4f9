// Waiting for a state of the desktop.
#include "commands/windows/desktop_wait.h"

#include <algorithm>
#include <chrono>

#include "interp/engine.h"
#include "interp/number_format.h"

namespace tw::windows {

namespace {

constexpr int64_t kLongestBlockMs = 100;

bool StopOrExit(Engine& e) { return e.StopRequested() || (e.HasRun() && e.run0().Terminated); }

}  // namespace

WaitEnd WaitOnDesktop(Engine& e, int64_t limitMs, const std::function<bool(bool)>& test) {
  using Clock = std::chrono::steady_clock;
  platform::Session& session = e.desktop().session();
  // A sandboxed run caps every wait.
  if (e.options().maxWaitMs >= 0 && (limitMs <= 0 || limitMs > e.options().maxWaitMs))
    limitMs = std::max<int64_t>(e.options().maxWaitMs, 1);
  const bool limited = limitMs > 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limited ? limitMs : 0);
  uint64_t seen = session.ChangeCount();
  bool first = true;
  // The count is read before each test, so a change during a test is seen at the next one.
  auto testNow = [&] {
    const uint64_t count = session.ChangeCount();
    const bool changed = first || count != seen;
    first = false;
    seen = count;
    return test(changed);
  };
  while (true) {
    if (testNow()) return WaitEnd::Reached;
    if (StopOrExit(e)) return WaitEnd::Stopped;
    e.ProcessMessages();
    Clock::time_point now = Clock::now();
    if (limited && now >= deadline) return testNow() ? WaitEnd::Reached : WaitEnd::TimedOut;
    int64_t block = kLongestBlockMs;
    if (limited)
      block = std::min<int64_t>(block,
                                std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
    e.WaitForWake(block);
  }
}

int64_t WindowWaitLimitMs(Engine& e) {
  const std::string text = e.Setting("WW_TIMEOUT");
  double seconds = 0;
  if (!TryTextToFloat(text, NumberFormat::decimal(), seconds) && !TryTextToFloat(text, '.', seconds))
    return 0;
  if (!(seconds > 0)) return 0;
  seconds = std::min(seconds, 1e8);  // keeps the deadline inside the clock's range
  // A time-out below a millisecond still fires (at once), as any time-out above 0 does.
  return std::max<int64_t>(static_cast<int64_t>(seconds * 1000), 1);
}

}  // namespace tw::windows
