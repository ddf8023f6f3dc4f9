// Waiting for a state of the desktop (a window opens or closes, the active window changes):
// blocks on desktop events instead of polling, and ends on time, on the stop request and when
// the run ends.
#pragma once

#include <cstdint>
#include <functional>

namespace tw {
class Engine;
}

namespace tw::windows {

enum class WaitEnd { Reached, TimedOut, Stopped };

// Tests the state, then blocks until a desktop event (at most 100 ms) and tests again, until it
// holds, `limitMs` (when above 0) has passed or the script stops. `test` receives whether the
// desktop may have changed since its last call (always true on the first); when not, it may
// answer as before. At the deadline the state is tested once more and decides.
WaitEnd WaitOnDesktop(Engine& e, int64_t limitMs, const std::function<bool(bool desktopChanged)>& test);

// WW_TIMEOUT in milliseconds: seconds with a fraction, read with the decimal separator (or
// "."); 0 (no time-out) when unset, not a number or not above 0.
int64_t WindowWaitLimitMs(Engine& e);

}  // namespace tw::windows
