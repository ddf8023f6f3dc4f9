// Telnet over a non-blocking socket: poll for bytes in short slices, hand them to libtelnet,
// keep the text it gives back, write what it asks to send.
#include "commands/net/telnet_session.h"

#include <fcntl.h>
#include <libtelnet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace tw::net {

namespace {

using Clock = std::chrono::steady_clock;

// What a session keeps of a server that never stops talking: the oldest bytes go first, a
// quarter of the limit at a time, so that a flood costs a few copies per byte, not one copy of
// everything kept per read.
constexpr size_t kMaxKept = 64u << 20;
constexpr size_t kKeptSlack = kMaxKept / 4;
// The most one look at the connection reads: a server that sends without pause must not keep a
// wait from seeing its time-out and the stop request.
constexpr size_t kMaxReadPerLook = 1u << 20;

// We send our terminal type when asked, and let the server echo and suppress go-ahead; every
// other option is refused.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

void OnTelnetEvent(telnet_t*, telnet_event_t* event, void* user) {
  static_cast<TelnetSession*>(user)->OnEvent(*event);
}

// Drops the oldest bytes once `text` has grown past the limit; returns how many went.
size_t KeepBounded(std::string& text) {
  if (text.size() <= kMaxKept + kKeptSlack) return 0;
  const size_t drop = text.size() - kMaxKept;
  text.erase(0, drop);
  return drop;
}

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

}  // namespace

TelnetSession::TelnetSession() = default;

TelnetSession::~TelnetSession() { Close(); }

void TelnetSession::OnEvent(telnet_event_t& event) {
  switch (event.type) {
    case TELNET_EV_DATA:
      m_log.append(event.data.buffer, event.data.size);
      m_pending.append(event.data.buffer, event.data.size);
      KeepBounded(m_log);
      m_pendingDropped += KeepBounded(m_pending);
      break;
    case TELNET_EV_SEND:
      m_outgoing.append(event.data.buffer, event.data.size);
      break;
    case TELNET_EV_TTYPE:
      if (event.ttype.cmd == TELNET_TTYPE_SEND) telnet_ttype_is(m_telnet, "dumb");
      break;
    case TELNET_EV_ERROR:
      m_failed = true;
      break;
    default:
      break;
  }
}

bool TelnetSession::Connect(const std::string& host, const std::string& port, int64_t timeoutMs,
                            const KeepGoingFn& keepGoing, std::string& why) {
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    why = "cannot resolve " + host + ": " + ::gai_strerror(rc);
    return false;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 60000);
  why = "no address";
  for (addrinfo* a = found; a && m_fd < 0; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      for (;;) {
        rc = ::poll(&p, 1, std::min(20, MillisecondsLeft(deadline)));
        if (rc != 0 || MillisecondsLeft(deadline) == 0 || !keepGoing()) break;
      }
      int error = ETIMEDOUT;
      socklen_t len = sizeof error;
      if (rc > 0) ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
      rc = error == 0 ? 0 : -1;
      errno = error;
    }
    if (rc == 0) {
      m_fd = fd;
    } else {
      why = std::string("cannot connect to ") + host + " port " + port + ": " + std::strerror(errno);
      ::close(fd);
      if (!keepGoing() || MillisecondsLeft(deadline) == 0) break;
    }
  }
  ::freeaddrinfo(found);
  if (m_fd < 0) return false;
  const int one = 1;
  ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  m_telnet = telnet_init(kOptions, OnTelnetEvent, 0, this);
  // The server's first negotiation and banner, until it is quiet for 100 ms (at most a second).
  const auto settle = Clock::now() + std::chrono::seconds(1);
  while (Clock::now() < settle && keepGoing()) {
    const size_t before = m_log.size() + m_outgoing.size();
    if (!Receive(100) || !Flush(keepGoing)) break;
    if (m_log.size() + m_outgoing.size() == before) break;
  }
  why.clear();
  return true;
}

bool TelnetSession::Receive(int waitMs) {
  if (m_fd < 0) return false;
  pollfd p{m_fd, POLLIN, 0};
  const int rc = ::poll(&p, 1, waitMs);
  if (rc <= 0) return rc == 0 || errno == EINTR;
  char buffer[16384];
  for (size_t read = 0;;) {
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      telnet_recv(m_telnet, buffer, static_cast<size_t>(n));
      read += static_cast<size_t>(n);
      if (static_cast<size_t>(n) < sizeof buffer || read >= kMaxReadPerLook) return !m_failed;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return !m_failed;
    if (n < 0 && errno == EINTR) continue;
    // The server closed the connection (or it broke): what came stays readable.
    ::close(m_fd);
    m_fd = -1;
    return false;
  }
}

bool TelnetSession::Flush(const KeepGoingFn& keepGoing) {
  size_t done = 0;
  while (done < m_outgoing.size()) {
    if (m_fd < 0) return false;
    const ssize_t n = ::send(m_fd, m_outgoing.data() + done, m_outgoing.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{m_fd, POLLOUT, 0};
      ::poll(&p, 1, 20);
      if (!keepGoing()) break;
      continue;
    }
    Close();
    return false;
  }
  m_outgoing.erase(0, done);
  return m_outgoing.empty();
}

bool TelnetSession::Send(std::string_view bytes, const KeepGoingFn& keepGoing) {
  if (m_fd < 0 || !m_telnet) return false;
  if (!Receive(0)) return false;
  telnet_send(m_telnet, bytes.data(), bytes.size());
  return Flush(keepGoing);
}

TelnetSession::WaitEnd TelnetSession::WaitFor(std::string_view awaited, int64_t timeoutMs,
                                              const KeepGoingFn& keepGoing, std::string& before) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
  size_t searchFrom = 0;
  for (;;) {
    const size_t at = m_pending.find(awaited, searchFrom);
    if (at != std::string::npos) {
      before = m_pending.substr(0, at);
      m_pending.erase(0, at + awaited.size());
      return WaitEnd::Found;
    }
    // The text may straddle what has come and what comes next.
    searchFrom = m_pending.size() >= awaited.size() ? m_pending.size() - awaited.size() + 1 : 0;
    if (m_fd < 0) return WaitEnd::Closed;
    if (!keepGoing()) return WaitEnd::Stopped;
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return WaitEnd::TimedOut;
    const size_t droppedBefore = m_pendingDropped;
    const bool alive = Receive(std::min(left, 20));
    searchFrom -= std::min(searchFrom, m_pendingDropped - droppedBefore);
    Flush(keepGoing);
    if (!alive && m_fd >= 0) Close();
  }
}

void TelnetSession::Close() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (m_telnet) {
    telnet_free(m_telnet);
    m_telnet = nullptr;
  }
}

}  // namespace tw::net
