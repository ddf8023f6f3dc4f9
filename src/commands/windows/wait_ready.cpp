// Idle monitoring and the WaitReady command.
#include "commands/windows/wait_ready.h"

#include "interp/engine.h"

namespace tw::startup {

namespace {
constexpr int32_t kCounterLimit = 0x7FFFFFF8;
}

void IdleCounters::Tick() {
  if (m_idle < kCounterLimit) ++m_idle;
  if (m_idlePaint < kCounterLimit) ++m_idlePaint;
}

void vrWaitReady(Engine& e, const std::string& params) {
  const bool paints = e.GetVariable(params) == "1";
  // FIXME: the desktop issue brings the X11 idle signal: when the foreground window belongs to
  // another client, pump until the idle-and-paint counter reaches 10 (paints; the wait also ends
  // on stop, and the tray animation pauses for it) or the idle counter reaches 2. Without a
  // desktop, or with the engine itself in front, it returns at once.
  (void)paints;
}

}  // namespace tw::startup

namespace tw {

void RegisterWaitReadyHandlers(HandlerRegistry& r) {
  static const HandlerDef defs[] = {
      {"vrWaitReady", startup::vrWaitReady},
  };
  r.Add(defs);
}

}  // namespace tw
