// A simulated desktop for tests and dry runs: windows, keyboard, pointer and session described
// by a small text file, deterministic, recording every synthetic action in the engine's own
// vocabulary (virtual keys, key-event flags, buttons, window handles).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace tw::platform::sim {

class SimDesktop : public Desktop {
 public:
  // Reads a desktop description (see docs/sim-desktop.md); nullptr with `error` set when the
  // text cannot be read.
  static std::unique_ptr<SimDesktop> FromText(const std::string& text, std::string& error);
  static std::unique_ptr<SimDesktop> Load(const std::string& path, std::string& error);

  // Every recorded action is also printed as one line on `log` (nullptr: recorded only).
  virtual void SetActionLog(std::FILE* log) = 0;
  // The actions recorded so far, one line each, in order.
  virtual const std::vector<std::string>& Actions() const = 0;
  // The text that key events have typed into a window while it had the focus.
  virtual std::string TypedText(WindowHandle window) const = 0;
};

}  // namespace tw::platform::sim
