// D-Bus calls sent ahead of their answers, answered in sending order.
#include "platform/x11/x11_accessibility_pipeline.h"

#include <utility>

namespace tw::platform::x11 {

// Moves calls from m_waiting to m_inFlight while the window has room, then blocks on the oldest
// one and runs its handler. A reply that overtakes the oldest stays in its pending call until its
// turn. Calls dropped here or by an abandoned Run() never reach their handlers.
CallPipeline::~CallPipeline() { DropAll(); }

void CallPipeline::Queue(DBusConnection* bus, DBusMessage* call, OnAnswer onAnswer) {
  m_waiting.push_back(Call{bus, call, nullptr, std::move(onAnswer)});
}

void CallPipeline::SendWhileRoom() {
  while (!m_waiting.empty() && m_inFlight.size() < m_window) {
    Call call = std::move(m_waiting.front());
    m_waiting.pop_front();
    if (call.bus && call.message) dbus_connection_send_with_reply(call.bus, call.message, &call.pending, m_timeoutMs);
    if (call.message) dbus_message_unref(call.message);
    call.message = nullptr;
    // A call that could not be sent (no connection) is answered as failed in its turn.
    m_inFlight.push_back(std::move(call));
  }
}

bool CallPipeline::Run(const Abandon& abandon) {
  for (;;) {
    // Repeated after each handler, so that calls it queued go out before the next wait.
    SendWhileRoom();
    if (m_inFlight.empty()) return true;
    if (abandon && abandon()) {
      DropAll();
      return false;
    }
    // Taken out of the queue first, so DropAll can no longer release it a second time.
    Call call = std::move(m_inFlight.front());
    m_inFlight.pop_front();
    DBusMessage* answer = nullptr;
    if (call.pending) {
      // Also returns on a time-out, for which libdbus supplies an error message as the reply.
      dbus_pending_call_block(call.pending);
      answer = dbus_pending_call_steal_reply(call.pending);
      dbus_pending_call_unref(call.pending);
    }
    if (!answer) m_lastError = "no connection";
    if (answer && dbus_message_get_type(answer) != DBUS_MESSAGE_TYPE_METHOD_RETURN) {
      DBusError error;
      dbus_error_init(&error);
      dbus_set_error_from_message(&error, answer);
      m_lastError = error.message ? error.message : (error.name ? error.name : "an error");
      dbus_error_free(&error);
      dbus_message_unref(answer);
      answer = nullptr;
    }
    call.onAnswer(answer);
    if (answer) dbus_message_unref(answer);
  }
}

void CallPipeline::DropAll() {
  for (Call& call : m_inFlight) {
    if (call.pending) {
      // Cancelled before the reference is dropped, so that libdbus stops waiting for the reply.
      dbus_pending_call_cancel(call.pending);
      dbus_pending_call_unref(call.pending);
    }
  }
  for (Call& call : m_waiting) {
    if (call.message) dbus_message_unref(call.message);
  }
  m_inFlight.clear();
  m_waiting.clear();
}

}  // namespace tw::platform::x11
