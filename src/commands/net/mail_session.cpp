// SMTP and POP3 transfers through libcurl's multi interface: the transfer advances in short steps
// between which the engine's pump runs and a stop request is honoured. The connection stays in
// the multi handle's cache, so the transfers of one command share one login.
#include "commands/net/mail_session.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <cctype>
#include <mutex>

#include "interp/text.h"

namespace tw::net {

namespace {

// A server that sends nothing for this long in the middle of a session is given up.
constexpr long kStallSeconds = 60;

// These deleters let unique_ptr release each kind of libcurl object with its own cleanup call. The
// easy and multi handles live as long as the session, the recipient list as long as one transfer.
struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// libcurl's global setup has to precede the first handle, so the session's constructor calls this
// before it creates any.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The errors that mean no secure channel could be set up. CURLE_USE_SSL_FAILED is the StartTls
// case, where the server cannot upgrade the connection.
bool IsTlsError(CURLcode c) {
  switch (c) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
      return true;
    default:
      return false;
  }
}

// Timeouts are not listed, because they can also strike in mid-session; Perform tells the two
// cases apart by whether the server has ever replied.
bool IsConnectError(CURLcode c) {
  return c == CURLE_COULDNT_RESOLVE_HOST || c == CURLE_COULDNT_CONNECT || c == CURLE_UNSUPPORTED_PROTOCOL ||
         IsTlsError(c);
}

// Whether the server has closed the connection on `sock`.
bool ConnectionClosed(int sock) {
  // OnCloseSocket sets the number to -1 when libcurl itself has closed the connection.
  if (sock < 0) return true;
  char byte = 0;
  // Peeking leaves a waiting byte for libcurl to read, and the call does not block. A result of 0
  // is the peer's orderly close; EAGAIN means the connection is open with nothing to read.
  const ssize_t n = ::recv(sock, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

}  // namespace

// Everything Perform shares with the callbacks, which receive a pointer to it as their user data.
// `last`, `hadReply` and `socket` describe the connection and carry over from one transfer to the
// next, while Perform sets `refused`, `dataRefused` and `current` afresh each time.
struct MailSession::State {
  MailServer server;
  std::function<bool()> keepGoing;
  std::function<void(int64_t)> onProgress;
  std::unique_ptr<CURLM, MultiDeleter> multi;
  std::unique_ptr<CURL, EasyDeleter> easy;
  MailReply last;
  MailReply refusal;  // the first refusal (code 400 and above) of the current transfer
  bool refused = false;
  MailReply pending;  // SMTP lines of a reply still going on
  bool hadReply = false;
  bool closed = false;  // replies after the last transfer (libcurl's own QUIT) are not recorded
  const MailTransfer* current = nullptr;
  bool dataRefused = false;
  int uploadFd = -1;
  std::string baseUrl;
  int socket = -1;  // the connection's socket while it is open

  // Takes one protocol line, from OnHeader for POP3 and from OnDebug for SMTP, and updates the
  // recorded replies. Lines that are not a server reply are dropped without changing anything.
  void OnLine(std::string_view line) {
    if (closed) return;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (server.pop3) {
      if (StartsWithNoCase(line, "+OK") || StartsWithNoCase(line, "-ERR")) {
        const bool ok = line[0] == '+';
        // Three characters go for "+OK" and four for "-ERR", then one blank: "+OK 2 messages"
        // leaves "2 messages".
        std::string_view text = line.substr(ok ? 3 : 4);
        if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        last = MailReply{0, ok, {std::string(text)}};
        hadReply = true;
      }
      return;  // capability lines, SASL challenges
    }
    if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
        !std::isdigit(static_cast<unsigned char>(line[1])) || !std::isdigit(static_cast<unsigned char>(line[2])))
      return;
    const int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    // A hyphen after the code announces further lines. "250-SIZE 1000" followed by "250 HELP"
    // becomes one reply with code 250 and the lines "SIZE 1000" and "HELP"; until the second
    // arrives, the first waits in `pending` and `last` still holds the previous reply.
    const bool more = line.size() > 3 && line[3] == '-';
    pending.code = code;
    pending.lines.emplace_back(line.size() > 4 ? line.substr(4) : std::string_view());
    if (more) return;
    pending.positive = code < 400;
    if (!pending.positive && !refused) {
      refusal = pending;
      refused = true;
    }
    last = std::move(pending);
    // A moved-from reply has no dependable content, so a fresh one is put in place before the next
    // line is added to it.
    pending = MailReply{};
    hadReply = true;
  }
};

namespace {

// libcurl fails the transfer if the returned size differs from the size it passed, so the full
// size is returned even for lines that OnLine ignores.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  static_cast<MailSession::State*>(user)->OnLine(std::string_view(data, size * count));
  return size * count;
}

// Every line an SMTP server sends reaches the debug callback (the header callback misses replies
// to commands libcurl gives up after, such as a refused RCPT).
int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  // Only what the server sends is wanted; the commands sent, login included, and the message data
  // also come through this callback and are passed over.
  if (type != CURLINFO_HEADER_IN) return 0;
  std::string_view text(data, size);
  while (!text.empty()) {
    // One call can carry several lines, so the block is cut after each line feed. A remainder
    // without one is handed on as a line of its own.
    const size_t end = text.find('\n');
    static_cast<MailSession::State*>(user)->OnLine(text.substr(0, end == std::string_view::npos ? text.size() : end + 1));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return 0;
}

// Hands received data to the transfer's receiver. Returning 0 for a non-empty block makes libcurl
// end the transfer with a write error, and `dataRefused` lets Perform report the real cause. With
// no receiver set the data is consumed and discarded.
size_t OnWrite(char* data, size_t size, size_t count, void* user) {
  auto* s = static_cast<MailSession::State*>(user);
  const size_t n = size * count;
  if (s->current && s->current->onData && !s->current->onData(std::string_view(data, n))) {
    s->dataRefused = true;
    return 0;
  }
  return n;
}

// Feeds the message to libcurl from the descriptor's current offset. End of file returns 0, which
// ends the upload; an interrupted read is repeated, and any other error aborts the transfer
// instead of passing off a shortened message as complete.
size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
  auto* s = static_cast<MailSession::State*>(user);
  for (;;) {
    const ssize_t n = ::read(s->uploadFd, buffer, size * count);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return CURL_READFUNC_ABORT;
  }
}

// Returning 0 lets the transfer continue. Stop requests are not handled here but in Perform's
// loop.
int OnProgress(void* user, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow) {
  auto* s = static_cast<MailSession::State*>(user);
  if (s->onProgress) s->onProgress(static_cast<int64_t>(downNow + upNow));
  return 0;
}

// Creates the socket in libcurl's place so that its number is known: Perform needs it to cut a
// stalled connection and to check for an early close. If several sockets are opened, the latest
// one is remembered.
curl_socket_t OnOpenSocket(void* user, curlsocktype, struct curl_sockaddr* address) {
  auto* s = static_cast<MailSession::State*>(user);
  const int sock = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (sock >= 0) s->socket = sock;
  return sock >= 0 ? sock : CURL_SOCKET_BAD;
}

int OnCloseSocket(void* user, curl_socket_t sock) {
  auto* s = static_cast<MailSession::State*>(user);
  // Closing an older socket must not erase the record of a newer one, hence the comparison.
  if (s->socket == sock) s->socket = -1;
  return ::close(sock);
}

}  // namespace

MailSession::MailSession(MailServer server, std::function<bool()> keepGoing,
                         std::function<void(int64_t)> onProgress)
    : m_state(std::make_unique<State>()) {
  InitCurlOnce();
  State& s = *m_state;
  s.server = std::move(server);
  s.keepGoing = std::move(keepGoing);
  s.onProgress = std::move(onProgress);
  s.multi.reset(curl_multi_init());
  s.easy.reset(curl_easy_init());
  // Only implicit TLS changes the scheme. StartTls begins on the plain scheme and is requested by
  // an option in Perform.
  const bool implicit = s.server.tls == MailTls::Implicit;
  std::string scheme = s.server.pop3 ? (implicit ? "pop3s" : "pop3") : (implicit ? "smtps" : "smtp");
  std::string host = s.server.host;
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  s.baseUrl = scheme + "://" + host;
  // A port outside 1 to 65535 is left out, and libcurl then uses the default port of the scheme.
  if (s.server.port > 0 && s.server.port <= 65535) s.baseUrl += ":" + std::to_string(s.server.port);
}

MailSession::~MailSession() {
  State& s = *m_state;
  // Set before any cleanup, so that the answer to the closing QUIT does not replace the reply of
  // the last real command.
  s.closed = true;
  if (s.multi && s.easy) curl_multi_remove_handle(s.multi.get(), s.easy.get());
  // The multi handle goes first: closing its cached connection sends QUIT, which needs no
  // callback of ours.
  s.multi.reset();
  s.easy.reset();
}

const MailReply& MailSession::LastReply() const { return m_state->last; }
bool MailSession::HadReply() const { return m_state->hadReply; }
// The pointer leads into the session's state, so it is good only until the next Perform or the end
// of the session.
const MailReply* MailSession::FirstRefusal() const { return m_state->refused ? &m_state->refusal : nullptr; }

// Runs one transfer to its end, blocking the caller apart from the calls to `keepGoing`. Transfers
// share one easy handle, so they run one after another. The result either has `completed` set or
// carries an error text.
MailOutcome MailSession::Perform(const MailTransfer& t) {
  State& s = *m_state;
  MailOutcome outcome;
  if (!s.multi || !s.easy) {
    outcome.error = "the mail client could not be created";
    outcome.connectFailed = true;
    return outcome;
  }
  CURL* h = s.easy.get();
  // This clears every option of the previous transfer, which is why all of them are set again
  // below. The open connection is unaffected, since it is kept by the multi handle.
  curl_easy_reset(h);
  s.refused = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  const std::string url = s.baseUrl + (t.path.empty() ? "/" : t.path);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps,pop3,pop3s");
  if (s.server.pop3) {
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &s);
  } else {
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, OnDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &s);
    // libcurl calls the debug callback only in verbose mode; without this no SMTP reply would be
    // recorded.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
  }
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnWrite);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &s);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &s);
  // Progress reporting is off by default, and OnProgress would not be called.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &s);
  curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, OnCloseSocket);
  curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, &s);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, s.server.verifyTls ? 1L : 0L);
  // The value 2 requires the certificate to match the host name, and 0 turns that check off.
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, s.server.verifyTls ? 2L : 0L);
  if (!s.server.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, s.server.caFile.c_str());
  if (s.server.tls == MailTls::StartTls) curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  if (s.server.connectTimeoutSeconds > 0)
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(s.server.connectTimeoutSeconds));
  curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, kStallSeconds);
  // Together with the next option this gives up a transfer that stays below 1 byte per second for
  // 60 seconds. No limit is set on the total time, so a large but moving message is not cut off.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  if (s.server.login) {
    curl_easy_setopt(h, CURLOPT_USERNAME, s.server.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, s.server.password.c_str());
  }
  // libcurl keeps the pointer to this list and does not copy it, so the list is declared out here
  // to outlast the transfer loop.
  std::unique_ptr<curl_slist, ListDeleter> recipients;
  if (s.server.pop3) {
    if (!t.customRequest.empty()) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, t.customRequest.c_str());
    if (t.noBody) curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    const std::string helo = "/" + s.server.heloName;
    // For SMTP libcurl takes the path of the URL as the name to give in EHLO, so this replaces the
    // URL set above and the transfer's own `path` has no effect.
    curl_easy_setopt(h, CURLOPT_URL, (s.baseUrl + helo).c_str());
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, ("<" + t.mailFrom + ">").c_str());
    for (const std::string& r : t.recipients)
      recipients.reset(curl_slist_append(recipients.release(), ("<" + r + ">").c_str()));
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, OnRead);
    curl_easy_setopt(h, CURLOPT_READDATA, &s);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(t.uploadSize));
    s.uploadFd = t.uploadFd;
  }
  s.current = &t;
  s.dataRefused = false;
  // `hadReply` is not cleared between transfers; this notes whether the server had already
  // answered before this one began.
  const bool repliedBefore = s.hadReply;

  curl_multi_add_handle(s.multi.get(), h);
  CURLcode result = CURLE_OK;
  bool finished = false;
  for (;;) {
    int running = 0;
    curl_multi_perform(s.multi.get(), &running);
    int pending = 0;
    // The result code is delivered only through this queue, so it is emptied after each step.
    while (CURLMsg* msg = curl_multi_info_read(s.multi.get(), &pending)) {
      if (msg->msg == CURLMSG_DONE) {
        result = msg->data.result;
        finished = true;
      }
    }
    // With nothing running and no result message the loop must end too; that case is reported
    // below as a transfer without a result.
    if (finished || running == 0) break;
    if (s.keepGoing && !s.keepGoing()) {
      outcome.stopped = true;
      break;
    }
    // Waits at most 50 ms, less when the socket becomes active, so the pump turns and a stop is
    // noticed even while the server is silent.
    curl_multi_poll(s.multi.get(), nullptr, 0, 50, nullptr);
  }
  if (outcome.stopped) {
    // Taking the transfer away would otherwise say goodbye to the server and wait for its
    // answer, which a stalled server never gives.
    if (s.socket >= 0) ::shutdown(s.socket, SHUT_RDWR);
  }
  // The handle has to leave the multi handle before the next Perform can reset it and add it
  // again. The connection stays in the cache.
  curl_multi_remove_handle(s.multi.get(), h);
  s.current = nullptr;
  // A POP3 server ends a listing or a message with a line of its own, but libcurl takes the end
  // of the connection for the end of the data too: a connection closed under the transfer means
  // the data is cut short.
  if (finished && result == CURLE_OK && s.server.pop3 && t.onData && ConnectionClosed(s.socket)) {
    outcome.error = "the server closed the connection before the end of the data";
    return outcome;
  }

  if (outcome.stopped) {
    outcome.error = "stopped";
  } else if (!finished) {
    outcome.error = "the transfer ended without a result";
  } else if (result != CURLE_OK) {
    std::string why = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
    // libcurl's text can quote what was sent, so the password is masked before the message leaves
    // the session. An empty password gives nothing to search for.
    if (!s.server.password.empty()) ReplaceAll(why, s.server.password, "****");
    outcome.error = s.dataRefused ? std::string("the data could not be kept") : why;
    // An error also counts as a failed connection when the server has never replied: a timeout
    // while waiting for the greeting sets the flag, the same timeout after a greeting does not.
    outcome.connectFailed = IsConnectError(result) || (!repliedBefore && !s.hadReply);
  } else {
    outcome.completed = true;
  }
  return outcome;
}

std::string ReplyLines(const MailReply& reply) {
  std::string text;
  for (const std::string& line : reply.lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace tw::net
