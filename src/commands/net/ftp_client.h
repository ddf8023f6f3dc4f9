// One FTP session through libcurl: the transfers and commands of one script command over one
// connection, run so that the engine's pump keeps turning and a stop request ends them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fileio/atomic_file.h"

namespace tw::net {

// The longest listing kept: a server whose listing never ends fails the step here.
constexpr size_t kMaxListingBytes = 64u << 20;

enum class FtpTls {
  None,
  Implicit,  // TLS from the first byte (ftps://)
  Required,  // AUTH TLS, and no session when the server refuses it
  Explicit,  // AUTH TLS when the server offers it, a plain session otherwise
};

struct FtpServer {
  std::string host;
  int64_t port = 0;  // 0 or out of range: the scheme's default
  std::string user, password;
  bool passive = true;
  // Connect time-out, and longest time without a byte or a reply moving, in milliseconds;
  // 0: no limit of our own.
  int64_t timeoutMs = 0;
  FtpTls tls = FtpTls::None;
  bool verifyTls = true;
  std::string caFile, certFile, keyFile;  // when not empty
};

// How one step of the session ended.
struct FtpOutcome {
  bool ok = false;
  // The server's last complete reply of this session: its code (0 when none came) and its text
  // as "code-line\r\nline\r\n...".
  int replyCode = 0;
  std::string reply;
  bool stopped = false;
  bool timedOut = false;
  std::string error;  // why the step failed, for the log; never holds the password
};

// Called while bytes move: whether they are being sent, the bytes so far and the remote name.
using FtpProgressFn = std::function<void(bool sending, int64_t bytes, const std::string& name)>;

class FtpSession {
 public:
  // `keepGoing` is called many times a second while the session waits; it turns the engine's
  // pump and returns false to end the step.
  FtpSession(FtpServer server, std::function<bool()> keepGoing, FtpProgressFn progress);
  ~FtpSession();  // quits and closes the connection
  FtpSession(const FtpSession&) = delete;
  FtpSession& operator=(const FtpSession&) = delete;

  // LIST of `mask` (all entries when empty) in `folder` (the login folder when empty); the
  // answer's bytes go to `listing`.
  FtpOutcome List(const std::string& folder, const std::string& mask, std::string& listing);
  // RETR of `name` in `folder`, appended to `file`.
  FtpOutcome Download(const std::string& folder, const std::string& name, bool binary,
                      fileio::AtomicFile& file);
  // STOR of the local file `localPath` as `name` in `folder`.
  FtpOutcome Upload(const std::string& folder, const std::string& name, bool binary,
                    const std::string& localPath);
  // Raw commands ("DELE name", "RNFR a" and "RNTO b") sent one after the other in `folder`
  // (the login folder when empty); the first refused ends the step. No commands: log in and
  // change to the folder only.
  FtpOutcome Commands(const std::string& folder, const std::vector<std::string>& commands);

  struct State;

 private:
  std::unique_ptr<State> m_state;
};

// The URL of `name` in `folder` on the server ("ftp://host:port/folder/name"); each part is
// escaped, and a folder starting with "/" is taken from the server's root rather than from the
// login folder. An empty name with a trailing "/" names the folder itself.
std::string FtpUrl(const FtpServer& server, const std::string& folder, const std::string& name);

}  // namespace tw::net
