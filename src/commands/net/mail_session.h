// One connection to an SMTP or POP3 server through libcurl, kept open across the transfers of a
// command, with the server's replies recorded and every wait stoppable.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw::net {

enum class MailTls {
  None,
  Implicit,  // the whole connection in TLS (smtps, pop3s)
  StartTls,  // upgraded after the greeting; the command fails when the server cannot
};

struct MailServer {
  bool pop3 = false;  // POP3, otherwise SMTP
  std::string host;
  int64_t port = 0;  // 0: the protocol's default
  bool login = false;
  std::string user, password;
  MailTls tls = MailTls::None;
  bool verifyTls = true;
  std::string caFile;  // trusted roots instead of the system's, when not empty
  int64_t connectTimeoutSeconds = 0;  // 0: libcurl's default
  std::string heloName;               // SMTP: the name given in EHLO
};

// A reply of the server: its SMTP code (0 for POP3), whether it was positive ("+OK" or a code
// below 400) and its text lines without the code or status word.
struct MailReply {
  int code = 0;
  bool positive = false;
  std::vector<std::string> lines;
};

// One transfer on the session's connection.
struct MailTransfer {
  std::string path;           // after host and port: "/" lists a mailbox, "/3" retrieves message 3
  std::string customRequest;  // POP3: a command of its own ("DELE", "QUIT")
  bool noBody = false;        // the command answers with one line only
  // SMTP: the envelope and the message, read from `uploadFd` (at its current offset).
  std::string mailFrom;
  std::vector<std::string> recipients;
  int uploadFd = -1;
  int64_t uploadSize = 0;
  // Data the server sends (a listing, a message); returning false ends the transfer.
  std::function<bool(std::string_view)> onData;
};

struct MailOutcome {
  bool completed = false;
  bool stopped = false;    // ended by the stop request
  bool connectFailed = false;  // no connection, name, greeting or secure channel
  std::string error;       // why it failed; never holds the password
};

class MailSession {
 public:
  // `keepGoing` turns the engine's pump and returns false to end the transfer; `onProgress`
  // receives the bytes moved so far by the current transfer.
  MailSession(MailServer server, std::function<bool()> keepGoing,
              std::function<void(int64_t)> onProgress);
  ~MailSession();
  MailSession(const MailSession&) = delete;
  MailSession& operator=(const MailSession&) = delete;

  MailOutcome Perform(const MailTransfer& transfer);
  // The last complete reply; `code` 0 and not positive before any.
  const MailReply& LastReply() const;
  bool HadReply() const;
  // The first reply of the last transfer that refused a command (an SMTP code of 400 and above),
  // which later replies (to RSET, QUIT) do not replace; null when nothing was refused.
  const MailReply* FirstRefusal() const;

  struct State;  // shared with libcurl's callbacks

 private:
  std::unique_ptr<State> m_state;
};

// The reply as result text: each line followed by CR LF.
std::string ReplyLines(const MailReply& reply);

}  // namespace tw::net
