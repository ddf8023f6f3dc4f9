// Waiting for a state of the screen without polling it: a screen watch tells when to look again.
#include <algorithm>
#include <chrono>

#include "commands/screen/screen_family.h"
#include "interp/engine.h"

namespace tw::screen {

namespace {

constexpr int64_t kLongestBlockMs = 100;
constexpr int64_t kPollWithoutNoticesMs = 10;

bool StopOrExit(Engine& e) { return e.StopRequested() || (e.HasRun() && e.run0().Terminated); }

// Ends the watch however the wait ends.
class WatchGuard {
 public:
  WatchGuard(platform::Screen& screen, const platform::Rect& area) : m_screen(screen) {
    platform::Result<platform::ScreenWatch> w = screen.Watch(area);
    if (w.ok()) m_watch = w.value;
  }
  ~WatchGuard() {
    if (m_watch) m_screen.Unwatch(m_watch);
  }
  bool active() const { return m_watch != 0; }
  uint64_t Changes() const { return m_watch ? m_screen.Changes(m_watch) : 0; }

 private:
  platform::Screen& m_screen;
  platform::ScreenWatch m_watch = 0;
};

}  // namespace

ScreenWaitEnd WaitOnScreen(Engine& e, const platform::Rect& area, int64_t limitMs,
                           const std::function<bool(bool)>& test) {
  using Clock = std::chrono::steady_clock;
  platform::Session& session = e.desktop().session();
  if (e.options().maxWaitMs >= 0 && (limitMs <= 0 || limitMs > e.options().maxWaitMs))
    limitMs = std::max<int64_t>(e.options().maxWaitMs, 1);
  const bool limited = limitMs > 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limited ? limitMs : 0);
  WatchGuard watch(e.desktop().screen(), area);
  session.Pump();  // notices of drawing before the watch began are not this wait's
  uint64_t seen = watch.Changes();
  bool first = true;
  // The counter is read before each test, so drawing during a test is seen at the next one.
  auto testNow = [&] {
    session.Pump();
    const uint64_t count = watch.Changes();
    const bool changed = first || !watch.active() || count != seen;
    first = false;
    seen = count;
    return test(changed);
  };
  while (true) {
    if (testNow()) return ScreenWaitEnd::Reached;
    if (StopOrExit(e)) return ScreenWaitEnd::Stopped;
    e.ProcessMessages();
    if (StopOrExit(e)) return ScreenWaitEnd::Stopped;
    Clock::time_point now = Clock::now();
    if (limited && now >= deadline) return testNow() ? ScreenWaitEnd::Reached : ScreenWaitEnd::TimedOut;
    int64_t block = watch.active() ? kLongestBlockMs : kPollWithoutNoticesMs;
    if (limited)
      block = std::min<int64_t>(block, std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
    // The engine's wait also wakes for what the event watcher is waiting on.
    e.WaitForWake(block);
  }
}

}  // namespace tw::screen
