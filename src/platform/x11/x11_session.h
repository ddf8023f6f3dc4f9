// The session part of the X11 backend: the event pump, the change counter that lets waits skip
// a search, the stop and pause keys, and the screen saver.
#pragma once

#include <memory>

#include "platform/session.h"
#include "platform/x11/x11_connection.h"

namespace tw::platform::x11 {

// The change counter sees client property changes only for windows some part selected them on
// (the windows part selects them on every managed client).
std::unique_ptr<Session> MakeSession(Connection& connection);

}  // namespace tw::platform::x11
