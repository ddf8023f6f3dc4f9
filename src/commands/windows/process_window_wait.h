// Waiting for a started program's first window: how the engine tells that a program it started
// is ready for input.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace tw {
class Engine;
}

namespace tw::windows {

// Waits until a top-level window of process `pid` is on the desktop, the process ends, the
// script stops or `limitMs` has passed; true when the window came. Needs a desktop.
bool WaitForProcessWindow(Engine& e, pid_t pid, int64_t limitMs);

}  // namespace tw::windows
