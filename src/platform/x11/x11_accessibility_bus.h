// Turning accessibility on for the desktop session the engine runs in.
#pragma once

#include <string>

namespace tw::platform::x11 {

struct AccessibilityBusState {
  bool reachable = false;  // a session bus answers and offers the accessibility bus
  bool turnedOn = false;   // it was off and the engine has just turned it on
  std::string reason;      // for people, when not reachable
  std::string address;     // the accessibility bus's own address; empty when not known
};

// Asks the session bus's accessibility service (org.a11y.Bus) whether accessibility is on
// (org.a11y.Status IsEnabled) and turns it on when it is off, so that toolkits that look at it
// (Qt, GTK 4) expose their objects. Never starts a session bus of its own: without
// DBUS_SESSION_BUS_ADDRESS (or AT_SPI_BUS_ADDRESS) nothing is reachable. The address comes from
// AT_SPI_BUS_ADDRESS when set (as for libatspi), otherwise from the service.
AccessibilityBusState EnableSessionAccessibility(int timeoutMs);

}  // namespace tw::platform::x11
