// One telnet connection: our own non-blocking socket with libtelnet doing the protocol (option
// negotiation, the terminal type "dumb", the escaping of byte 255). Every wait turns the
// caller's `keepGoing`, which runs the engine's pump and says whether to go on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

namespace tw::net {

using KeepGoingFn = std::function<bool()>;

class TelnetSession {
 public:
  TelnetSession();
  ~TelnetSession();  // closes the connection
  TelnetSession(const TelnetSession&) = delete;
  TelnetSession& operator=(const TelnetSession&) = delete;

  // Connects to host and port (a number or a service name) within `timeoutMs`, then takes what
  // the server sends at once (its negotiation, a banner) until it has been quiet for a moment.
  // False with the reason in `why` when no connection was made.
  bool Connect(const std::string& host, const std::string& port, int64_t timeoutMs,
               const KeepGoingFn& keepGoing, std::string& why);

  // Sends the bytes as they are (byte 255 doubled); what the server sent meanwhile is taken in
  // first. False when the connection is closed or the write failed.
  bool Send(std::string_view bytes, const KeepGoingFn& keepGoing);

  enum class WaitEnd { Found, TimedOut, Closed, Stopped };
  // Reads until `awaited` has arrived or `timeoutMs` has passed. On Found, `before` holds the
  // bytes that came before it (since the end of the last text found), and everything up to the
  // end of `awaited` is used up; otherwise nothing is used up.
  WaitEnd WaitFor(std::string_view awaited, int64_t timeoutMs, const KeepGoingFn& keepGoing, std::string& before);

  void Close();
  bool open() const { return m_fd >= 0; }

  // Every byte received so far, the negotiation taken out.
  const std::string& log() const { return m_log; }

  // The protocol's events; public for the C callback only.
  void OnEvent(telnet_event_t& event);

 private:
  // Waits up to `waitMs` for bytes and takes in what came; false once the connection is gone.
  bool Receive(int waitMs);
  bool Flush(const KeepGoingFn& keepGoing);

  int m_fd = -1;
  telnet_t* m_telnet = nullptr;
  std::string m_log;      // everything received (bounded, see kMaxKept)
  std::string m_pending;  // received and not yet used up by a wait
  size_t m_pendingDropped = 0;  // bytes dropped from the front of m_pending so far
  std::string m_outgoing; // protocol bytes waiting to be written
  bool m_failed = false;
};

}  // namespace tw::net
