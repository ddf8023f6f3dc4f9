// The parts of the input family and its state for one run.
#pragma once

#include "interp/family_state.h"
#include "interp/handler_registry.h"

namespace tw::input {

void RegisterKeyHandlers(HandlerRegistry& r);           // key_commands.cpp: Send, lock keys, ...
void RegisterPressReleaseHandlers(HandlerRegistry& r);  // press_release.cpp: Press, Release
void RegisterMouseHandlers(HandlerRegistry& r);         // mouse_commands.cpp

// What a run of the family left to undo at its end.
class InputRunState final : public FamilyState {
 public:
  // BlockInput>1 was the run's last word on blocking.
  bool inputBlocked = false;
  void RunEnded(Engine& e) override;
};

}  // namespace tw::input
