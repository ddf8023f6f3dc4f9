// Idle monitoring and the WaitReady command: waiting for the foreground application to become
// idle, judged by how long no input (and no paint) message has been seen.
#pragma once

#include <cstdint>
#include <string>

#include "interp/handler_registry.h"

namespace tw {
class Engine;
}

namespace tw::startup {

// Two counters of one-second ticks: since the last input message, and since the last input or
// paint message.
class IdleCounters {
 public:
  // The one-second tick; each counter stops just below the 32-bit limit.
  void Tick();
  // Key-down, character, mouse-move, wheel, show-window and menu-select messages.
  void InputSeen() { m_idle = m_idlePaint = 0; }
  void PaintSeen() { m_idlePaint = 0; }
  int32_t idle() const { return m_idle; }
  int32_t idlePaint() const { return m_idlePaint; }

 private:
  int32_t m_idle = 0;
  int32_t m_idlePaint = 0;
};

// WaitReady>paints
void vrWaitReady(Engine& e, const std::string& params);

}  // namespace tw::startup

namespace tw {
// The handlers of the start-up family (WaitReady).
void RegisterWaitReadyHandlers(HandlerRegistry& r);
}  // namespace tw
