// Talking to a browser's debugging port on 127.0.0.1: its target list over HTTP and one page's
// DevTools session over a WebSocket. Every exchange is bounded by a deadline and turns the
// caller's pump, which can end it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace tw::browser {

using Clock = std::chrono::steady_clock;

// Called many times a second while an exchange waits (at least every 20 ms); false ends it.
using KeepGoing = std::function<bool()>;

enum class Failure {
  None,
  Unreachable,  // nothing answers on the port, or it is no browser's debugging port
  TimedOut,     // the deadline passed
  Stopped,      // `KeepGoing` said so
  Closed,       // the browser ended the session (the page closed, the browser quit)
  Refused,      // the browser answered the command with an error
};

struct Outcome {
  Failure failure = Failure::None;
  std::string message;  // why, for people; empty on success
  bool ok() const { return failure == Failure::None; }
};

// GET /json on 127.0.0.1:port: the body of the answer (at most 16 MiB) in `body`.
Outcome FetchTargetList(uint16_t port, Clock::time_point deadline, const KeepGoing& keepGoing,
                        std::string& body);

// One DevTools session with a page target. Only ever connects to 127.0.0.1.
class DevToolsSession {
 public:
  DevToolsSession();
  ~DevToolsSession();
  DevToolsSession(const DevToolsSession&) = delete;
  DevToolsSession& operator=(const DevToolsSession&) = delete;

  // Opens the WebSocket of page `targetId` (a checked id, see target_list.h).
  Outcome Open(uint16_t port, const std::string& targetId, Clock::time_point deadline,
               const KeepGoing& keepGoing);
  // Sends one command and waits for its answer; events arriving meanwhile are dropped. `result`
  // receives the answer's "result" object. After a failure other than Refused the session is
  // closed.
  Outcome Call(const std::string& method, const nlohmann::json& params, Clock::time_point deadline,
               const KeepGoing& keepGoing, nlohmann::json& result);
  bool IsOpen() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace tw::browser
