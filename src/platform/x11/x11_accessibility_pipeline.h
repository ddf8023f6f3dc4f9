// D-Bus calls to accessible applications sent ahead of their answers: a window of calls is in
// flight at once, so an application answers one call after another without waiting for us.
#pragma once

#include <dbus/dbus.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <string>

namespace tw::platform::x11 {

class CallPipeline {
 public:
  // Gets the answer, or nullptr when the call failed (an error answer, no answer within the
  // time-out, a broken connection). The message belongs to the pipeline.
  using OnAnswer = std::function<void(DBusMessage* answer)>;
  // Asked between answers; true abandons every call not answered yet.
  using Abandon = std::function<bool()>;

  CallPipeline(int timeoutMs, size_t window) : m_timeoutMs(timeoutMs), m_window(window) {}
  ~CallPipeline();
  CallPipeline(const CallPipeline&) = delete;
  CallPipeline& operator=(const CallPipeline&) = delete;

  // Queues `call` (the pipeline takes it) on `bus`. Answers are handed out in the order the calls
  // were queued; a handler may queue further calls.
  void Queue(DBusConnection* bus, DBusMessage* call, OnAnswer onAnswer);
  // Sends and answers until nothing is left; false when `abandon` said so (the rest is dropped).
  bool Run(const Abandon& abandon = {});
  // Why the last failed call failed, for people.
  const std::string& LastError() const { return m_lastError; }

 private:
  struct Call {
    DBusConnection* bus = nullptr;
    DBusMessage* message = nullptr;
    DBusPendingCall* pending = nullptr;
    OnAnswer onAnswer;
  };
  void SendWhileRoom();
  void DropAll();

  int m_timeoutMs;
  size_t m_window;
  std::deque<Call> m_waiting;   // queued, not sent yet
  std::deque<Call> m_inFlight;  // sent, in sending order
  std::string m_lastError;
};

}  // namespace tw::platform::x11
