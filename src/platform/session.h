// The desktop session around the engine: its event pump, the stop and pause keys, and the
// screen saver.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/status.h"

namespace tw::platform {

class Session {
 public:
  virtual ~Session() = default;
  // Handles pending desktop events (stop and pause keys, window changes); never blocks.
  virtual void Pump() = 0;
  // Blocks until a desktop event is pending or `timeoutMs` has passed (also ends early on a
  // signal). Waits use it instead of polling.
  virtual void WaitForEvents(int timeoutMs) = 0;
  // A number that changes whenever the window list, a title or the active window may have
  // changed; waits skip a new search while it stays the same.
  virtual uint64_t ChangeCount() = 0;
  // Grabs Shift+Esc (calls `onStop`) and Pause (calls `onPause`) for the whole desktop, with
  // every Num Lock / Caps Lock combination; the handlers run from Pump().
  virtual Status GrabStopAndPauseKeys(std::function<void()> onStop, std::function<void()> onPause) = 0;
  // Start of a run: wakes the screen (ends a screen saver, nudges the pointer and back).
  virtual void WakeScreen() = 0;
  // Turns the screen saver off; true when it was on (the run turns it on again at its end).
  virtual bool DisableScreenSaver() = 0;
  virtual void EnableScreenSaver() = 0;
};

}  // namespace tw::platform
