// Waiting for a started program's first window.
#include "commands/windows/process_window_wait.h"

#include "commands/processes/process_list.h"
#include "commands/windows/desktop_wait.h"
#include "interp/engine.h"

namespace tw::windows {

namespace {

bool HasWindowOf(platform::Windows& windows, pid_t pid) {
  for (const platform::WindowInfo& w : windows.TopLevel().value)
    if (windows.Process(w.handle).value.pid == static_cast<uint32_t>(pid)) return true;
  return false;
}

}  // namespace

bool WaitForProcessWindow(Engine& e, pid_t pid, int64_t limitMs) {
  platform::Windows& windows = e.desktop().windows();
  bool shown = false, ended = false;
  (void)WaitOnDesktop(e, limitMs, [&](bool changed) {
    // An ended program shows no window any more; that is no desktop event, so it is looked at
    // on every round.
    ended = IsZombie(pid) || !ReadProcess(pid);
    if (changed && !ended) shown = HasWindowOf(windows, pid);
    return shown || ended;
  });
  return shown;
}

}  // namespace tw::windows
