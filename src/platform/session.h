// The desktop session around the engine: its event pump, the stop and pause keys, and the
// screen saver.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/status.h"

namespace tw::platform {

class Session {
 public:
  virtual ~Session() = default;
  // Handles pending desktop events (stop and pause keys, window changes); never blocks.
  virtual void Pump() = 0;
  // Blocks until a desktop event is pending, one of `alsoReadable` (file descriptors of the
  // engine's own watchers) can be read, or `timeoutMs` has passed (also ends early on a signal).
  // Waits use it instead of polling.
  virtual void WaitForEvents(int timeoutMs, std::span<const int> alsoReadable = {}) = 0;
  // A number that changes whenever the window list, a title or the active window may have
  // changed; waits skip a new search while it stays the same.
  virtual uint64_t ChangeCount() = 0;
  // Asks the desktop to report the person's keys, buttons and pointer motion through
  // InputCount() from now on (watchers of key and pointer state call it once).
  virtual void WatchInput() {}
  // A number that changes whenever a key or button goes down or up or the pointer moves, once
  // WatchInput() was called; 0 when the desktop cannot tell, so callers poll instead. Keys and
  // pointer moves the engine makes itself count too.
  virtual uint64_t InputCount() { return 0; }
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
