// Blocking the person's keyboards and pointers: an XInput 2 grab of every physical device. A
// grabbed device's events reach only the engine, the engine's own XTest devices keep working,
// and the X server ends the grabs when the engine's connection closes, however the engine ends
// (a crash or kill -9 included), so the desktop can never stay blocked. The stop and pause keys
// are read from the grabbed keyboards' events.
#pragma once


#include <vector>

#include "platform/status.h"
#include "platform/x11/x11_connection.h"

namespace tw::platform::x11 {

class InputBlocker {
 public:
  explicit InputBlocker(Connection& connection);
  ~InputBlocker();  // unblocks
  InputBlocker(const InputBlocker&) = delete;
  InputBlocker& operator=(const InputBlocker&) = delete;

  Status Block(bool block);
  bool blocked() const { return !m_grabbed.empty(); }

 private:
  void OnEvent(XEvent& event);

  Connection& m_connection;
  int m_handlerId = 0;
  int m_xiOpcode = -1;
  std::vector<int> m_grabbed;  // device ids
};

}  // namespace tw::platform::x11
