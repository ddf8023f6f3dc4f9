// Registration of the input family (keys, Press and Release, the mouse) and what it undoes at
// the end of every run: no modifier stays down and the person's input is never left blocked.
#include "commands/families.h"
#include "commands/input/input_family.h"
#include "commands/input/key_primitives.h"
#include "interp/engine.h"

namespace tw {

namespace input {

namespace {

// Set by the ending run's state, taken by the run-end hook that follows it at once: the run
// left the person's input blocked.
thread_local bool t_unblockAtRunEnd = false;

// Releases Shift, Ctrl and Alt through their legacy codes, then every key the engine still
// holds, then unblocks the person's input when the run blocked it. Failures are not reported:
// the run is over.
void EndOfRun(Engine& e) {
  const bool unblock = t_unblockAtRunEnd;
  t_unblockAtRunEnd = false;
  if (!e.desktop().Available()) return;
  for (char32_t code : {kLegacyShiftUp, kLegacyCtrlUp, kLegacyAltUp})
    (void)SendKeys(e, std::u32string_view(&code, 1));
  e.desktop().keyboard().ReleaseHeldKeys();
  if (unblock) (void)e.desktop().keyboard().BlockInput(false);
}

}  // namespace

void InputRunState::RunEnded(Engine&) {
  if (inputBlocked) t_unblockAtRunEnd = true;
}

}  // namespace input

void RegisterInputHandlers(HandlerRegistry& r) {
  input::RegisterKeyHandlers(r);
  input::RegisterPressReleaseHandlers(r);
  input::RegisterMouseHandlers(r);
  r.AddRunEndHook(input::EndOfRun);
}

}  // namespace tw
