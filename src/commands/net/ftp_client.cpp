// FTP sessions through libcurl's multi interface: one easy handle per session, so every step
// reuses the connection and its log-in; steps advance in short slices between which the
// engine's pump runs and a stop request is honoured.
#include "commands/net/ftp_client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <mutex>

#include "commands/net/ftp_reply.h"
#include "interp/text.h"

namespace tw::net {

namespace {

using Clock = std::chrono::steady_clock;

// Called from the session constructor before it creates its handles; call_once keeps the global
// setup to one run however many sessions are made.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Percent-encodes one path part: "a b.txt" becomes "a%20b.txt". A "/" would be encoded as well, so
// callers split the path first.
std::string Escape(const std::string& part) {
  char* escaped = curl_easy_escape(nullptr, part.c_str(), static_cast<int>(part.size()));
  std::string text = escaped ? escaped : "";
  curl_free(escaped);
  return text;
}

// Appends the escaped "/"-separated parts of `path` to `url`, each followed by "/".
void AppendPath(std::string& url, const std::string& path) {
  size_t start = 0;
  while (start < path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    // Empty parts are skipped, so "/pub//new" adds "pub/new/".
    if (slash > start) url += Escape(path.substr(start, slash - start)) + "/";
    start = slash + 1;
  }
}

}  // namespace

std::string FtpUrl(const FtpServer& server, const std::string& folder, const std::string& name) {
  std::string url = server.tls == FtpTls::Implicit ? "ftps://" : "ftp://";
  url += server.host.find(':') != std::string::npos ? "[" + server.host + "]" : server.host;
  if (server.port > 0 && server.port <= 65535) url += ":" + std::to_string(server.port);
  url += "/";
  // libcurl changes folder part by part from the login folder; "%2F" first starts at the root.
  if (!folder.empty() && folder.front() == '/') url += "%2F/";
  AppendPath(url, folder);
  if (!name.empty()) {
    // A name may carry folders of its own ("sub/file.txt").
    const size_t slash = name.find_last_of('/');
    // "sub/file.txt" adds "sub/" as a folder part and then "file.txt" as the name.
    if (slash != std::string::npos) AppendPath(url, name.substr(0, slash + 1));
    url += Escape(name.substr(slash == std::string::npos ? 0 : slash + 1));
  }
  return url;
}

// libcurl keeps the address of this object for its callbacks and of errorBuffer for its messages,
// so it must not move while the easy handle lives; the session holds it through a unique_ptr.
struct FtpSession::State {
  FtpServer server;
  std::function<bool()> keepGoing;
  FtpProgressFn progress;
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  FtpReplyReader replies;
  // Renewed by the callbacks whenever the server or the transfer shows life; RunStep measures the
  // idle time from it.
  Clock::time_point lastActivity = Clock::now();
  // The step in progress.
  std::string* listing = nullptr;
  // Borrowed from the caller, like the listing, and set only while its step runs. OnData picks its
  // target by which of the two is not null.
  fileio::AtomicFile* file = nullptr;
  bool writeFailed = false;
  bool listingTooLarge = false;
  int readFd = -1;
  bool readFailed = false;
  bool sending = false;
  std::string name;
  // Starts at -1 so that the first progress call counts as a change even at 0 bytes.
  curl_off_t lastBytes = -1;
};

namespace {

using State = FtpSession::State;

// Receives the server's reply lines, which libcurl delivers as headers. Returning less than the
// full size would end the transfer.
size_t OnReplyLine(char* data, size_t size, size_t count, void* user) {
  State& s = *static_cast<State*>(user);
  s.lastActivity = Clock::now();
  s.replies.AddLine(std::string_view(data, size * count));
  return size * count;
}

// Without a listing or a file, as in a command step, the data is dropped but reported as taken, so
// the transfer goes on.
size_t OnData(char* data, size_t size, size_t count, void* user) {
  State& s = *static_cast<State*>(user);
  const size_t n = size * count;
  s.lastActivity = Clock::now();
  if (s.listing) {
    // Tested before appending, so the listing never grows past the limit. Text the caller already
    // had in the string counts too.
    if (s.listing->size() + n > kMaxListingBytes) {
      s.listingTooLarge = true;
      return 0;  // ends the transfer
    }
    s.listing->append(data, n);
  } else if (s.file) {
    if (!s.file->Append(std::string_view(data, n)).ok()) {
      s.writeFailed = true;
      return 0;  // ends the transfer
    }
  }
  return n;
}

size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
  State& s = *static_cast<State*>(user);
  s.lastActivity = Clock::now();
  for (;;) {
    const ssize_t n = ::read(s.readFd, buffer, size * count);
    // A return of 0 is the end of the file and completes the upload.
    if (n >= 0) return static_cast<size_t>(n);
    // A read interrupted by a signal is simply repeated; any other failure aborts the transfer.
    if (errno == EINTR) continue;
    s.readFailed = true;
    return CURL_READFUNC_ABORT;
  }
}

int OnProgress(void* user, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow) {
  State& s = *static_cast<State*>(user);
  const curl_off_t bytes = s.sending ? upNow : downNow;
  // libcurl also calls this when nothing moves. Renewing the time only on a changed byte count
  // lets a stalled transfer reach the idle limit.
  if (bytes != s.lastBytes) {
    s.lastBytes = bytes;
    s.lastActivity = Clock::now();
    // Listings and command steps run with an empty name and so report no progress.
    if (s.progress && !s.name.empty()) s.progress(s.sending, bytes, s.name);
  }
  return 0;
}

// Removes every occurrence of the password from a message.
std::string WithoutPassword(std::string text, const FtpServer& server) {
  if (!server.password.empty()) ReplaceAll(text, server.password, "****");
  return text;
}

void SetCommonOptions(State& s) {
  CURL* h = s.easy;
  const FtpServer& r = s.server;
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, s.errorBuffer);
  // Keeps libcurl from using signals for its timeouts, which would act on the whole process.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnReplyLine);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &s);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnData);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &s);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, OnRead);
  curl_easy_setopt(h, CURLOPT_READDATA, &s);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &s);
  // libcurl calls OnProgress only when this is 0.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024);
  curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, 256L * 1024);
  // The user name and password go to libcurl apart from the URL, so no message built from the
  // URL can show them.
  curl_easy_setopt(h, CURLOPT_USERNAME, r.user.c_str());
  curl_easy_setopt(h, CURLOPT_PASSWORD, r.password.c_str());
  // A null port means passive mode, where EPSV is tried before PASV. In active mode the server
  // connects back to this machine.
  if (r.passive) {
    curl_easy_setopt(h, CURLOPT_FTPPORT, nullptr);
    curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_FTPPORT, "-");  // the address of the control connection
  }
  // The server's own address for passive data connections, as the control connection has it.
  curl_easy_setopt(h, CURLOPT_FTP_SKIP_PASV_IP, 1L);
  // With 0 or less, libcurl keeps its own defaults. The response timeout takes whole seconds and
  // is rounded up: 1500 ms becomes 2, and 400 ms becomes 1 rather than 0.
  if (r.timeoutMs > 0) {
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.timeoutMs));
    curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(r.timeoutMs));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>((r.timeoutMs + 999) / 1000));
  }
  switch (r.tls) {
    case FtpTls::None: curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE)); break;
    case FtpTls::Implicit:
    case FtpTls::Required: curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL)); break;
    // Explicit asks for TLS but continues without it when the server refuses; Required, just
    // above, fails instead.
    case FtpTls::Explicit: curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY)); break;
  }
  curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, r.verifyTls ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, r.verifyTls ? 2L : 0L);
  if (!r.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, r.caFile.c_str());
  if (!r.certFile.empty()) curl_easy_setopt(h, CURLOPT_SSLCERT, r.certFile.c_str());
  if (!r.keyFile.empty()) curl_easy_setopt(h, CURLOPT_SSLKEY, r.keyFile.c_str());
}

// Options one step sets, back to their defaults before the next step.
void ClearStepOptions(CURL* h) {
  // The easy handle keeps its options between steps: without this, a listing after an upload would
  // still be set up as an upload. Each step calls it before setting its own options.
  curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(h, CURLOPT_QUOTE, nullptr);
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
  curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
}

// Runs the transfer already set up on the easy handle to its end, a stop or a timeout. It
// alternates between letting libcurl work, collecting finished messages, asking keepGoing and
// waiting briefly. The caller sets the step's fields before the call and clears its borrowed
// pointers afterwards.
FtpOutcome RunStep(State& s) {
  FtpOutcome outcome;
  s.errorBuffer[0] = '\0';
  s.lastActivity = Clock::now();
  s.lastBytes = -1;
  // Compared after the loop to tell whether this step received a reply of its own.
  const uint64_t repliesBefore = s.replies.count();
  curl_multi_add_handle(s.multi, s.easy);
  CURLcode result = CURLE_OK;
  bool finished = false;
  for (;;) {
    int running = 0;
    curl_multi_perform(s.multi, &running);
    int pending = 0;
    while (CURLMsg* msg = curl_multi_info_read(s.multi, &pending)) {
      if (msg->msg == CURLMSG_DONE) {
        // Copied at once, because the message does not outlive the removal of the handle below.
        result = msg->data.result;
        finished = true;
      }
    }
    if (finished || running == 0) break;
    // Called without a test for an empty function, so a session needs a callable keepGoing.
    if (!s.keepGoing()) {
      outcome.stopped = true;
      break;
    }
    // This limits silence, not the total time: a long transfer goes on as long as bytes or replies
    // keep arriving.
    if (s.server.timeoutMs > 0 && Clock::now() - s.lastActivity > std::chrono::milliseconds(s.server.timeoutMs)) {
      outcome.timedOut = true;
      break;
    }
    // Waits for socket activity for at most 50 ms, so a stop request is noticed soon even when the
    // server is silent.
    curl_multi_poll(s.multi, nullptr, 0, 50, nullptr);
  }
  // Breaks off a transfer that was stopped or timed out, and frees the easy handle to be added
  // again by the next step.
  curl_multi_remove_handle(s.multi, s.easy);

  // A reply from an earlier step does not explain this one.
  if (s.replies.count() != repliesBefore) {
    outcome.replyCode = s.replies.lastCode();
    outcome.reply = s.replies.LastReplyText();
  }
  // A stop comes first, then either kind of timeout: the idle limit above or one that libcurl
  // reported itself.
  if (outcome.stopped) {
    outcome.error = "stopped";
  } else if (outcome.timedOut || (finished && result == CURLE_OPERATION_TIMEDOUT && s.server.timeoutMs > 0)) {
    outcome.timedOut = true;
    // Rounded up to whole seconds, so 2500 ms is shown as 3 s.
    outcome.error = "the server did not answer within " + std::to_string((s.server.timeoutMs + 999) / 1000) + " s";
  } else if (!finished) {
    outcome.error = "the session ended without a result";
  } else if (result != CURLE_OK) {
    if (s.listingTooLarge)
      outcome.error = "the listing is larger than " + std::to_string(kMaxListingBytes >> 20) + " MiB";
    else if (s.writeFailed)
      outcome.error = "the local file could not be written";
    else if (s.readFailed)
      outcome.error = "the local file could not be read";
    else
      outcome.error = WithoutPassword(s.errorBuffer[0] ? s.errorBuffer : curl_easy_strerror(result), s.server);
  } else {
    outcome.ok = true;
  }
  return outcome;
}

}  // namespace

FtpSession::FtpSession(FtpServer server, std::function<bool()> keepGoing, FtpProgressFn progress)
    : m_state(std::make_unique<State>()) {
  InitCurlOnce();
  State& s = *m_state;
  // The server must be in the state before SetCommonOptions reads it. If a handle could not be
  // created, the constructor still finishes and each step returns the outcome of NoClient.
  s.server = std::move(server);
  s.keepGoing = std::move(keepGoing);
  s.progress = std::move(progress);
  s.multi = curl_multi_init();
  s.easy = curl_easy_init();
  if (s.easy) SetCommonOptions(s);
}

FtpSession::~FtpSession() {
  // Between steps the easy handle is outside the multi handle, because RunStep removes it, so it
  // can be cleaned up first.
  State& s = *m_state;
  // Cleaning the multi handle up sends QUIT over a connection that is still fit for it.
  if (s.easy) curl_easy_cleanup(s.easy);
  if (s.multi) curl_multi_cleanup(s.multi);
}

namespace {

FtpOutcome NoClient() {
  FtpOutcome outcome;
  outcome.error = "the FTP client could not be created";
  return outcome;
}

}  // namespace

FtpOutcome FtpSession::List(const std::string& folder, const std::string& mask, std::string& listing) {
  State& s = *m_state;
  if (!s.easy || !s.multi) return NoClient();
  ClearStepOptions(s.easy);
  const std::string url = FtpUrl(s.server, folder, "");
  curl_easy_setopt(s.easy, CURLOPT_URL, url.c_str());
  // A mask "*.txt" replaces libcurl's own command with "LIST *.txt"; an empty mask leaves the
  // plain listing of the folder.
  const std::string request = "LIST " + mask;
  if (!mask.empty()) curl_easy_setopt(s.easy, CURLOPT_CUSTOMREQUEST, request.c_str());
  // The data is appended: the string is not emptied first, so old text would stay in front.
  s.listing = &listing;
  s.listingTooLarge = false;
  s.name.clear();
  FtpOutcome outcome = RunStep(s);
  s.listing = nullptr;
  return outcome;
}

FtpOutcome FtpSession::Download(const std::string& folder, const std::string& name, bool binary,
                                fileio::AtomicFile& file) {
  State& s = *m_state;
  if (!s.easy || !s.multi) return NoClient();
  ClearStepOptions(s.easy);
  const std::string url = FtpUrl(s.server, folder, name);
  curl_easy_setopt(s.easy, CURLOPT_URL, url.c_str());
  // Text mode asks for an ASCII transfer, in which line ends may be converted, so the byte count
  // can differ from the remote file's.
  curl_easy_setopt(s.easy, CURLOPT_TRANSFERTEXT, binary ? 0L : 1L);
  // The step only appends to the file; whether to keep the result is left to the caller, who has
  // the outcome.
  s.file = &file;
  s.writeFailed = false;
  s.sending = false;
  s.name = name;
  FtpOutcome outcome = RunStep(s);
  s.file = nullptr;
  s.name.clear();
  return outcome;
}

FtpOutcome FtpSession::Upload(const std::string& folder, const std::string& name, bool binary,
                              const std::string& localPath) {
  State& s = *m_state;
  if (!s.easy || !s.multi) return NoClient();
  const int fd = ::open(localPath.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // The check uses the opened descriptor, not the path, so the type and size belong to the very
  // file that OnRead reads.
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    FtpOutcome outcome;
    outcome.error = "cannot read " + localPath;
    return outcome;
  }
  ClearStepOptions(s.easy);
  const std::string url = FtpUrl(s.server, folder, name);
  curl_easy_setopt(s.easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(s.easy, CURLOPT_UPLOAD, 1L);
  // The size as it was when the file was opened, announced to libcurl before the first read.
  curl_easy_setopt(s.easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size));
  curl_easy_setopt(s.easy, CURLOPT_TRANSFERTEXT, binary ? 0L : 1L);
  s.readFd = fd;
  s.readFailed = false;
  s.sending = true;
  s.name = name;
  FtpOutcome outcome = RunStep(s);
  ::close(fd);
  // Closed only after RunStep has removed the handle, so OnRead can no longer be called with this
  // descriptor.
  s.readFd = -1;
  s.sending = false;
  s.name.clear();
  return outcome;
}

FtpOutcome FtpSession::Commands(const std::string& folder, const std::vector<std::string>& commands) {
  State& s = *m_state;
  if (!s.easy || !s.multi) return NoClient();
  ClearStepOptions(s.easy);
  curl_slist* list = nullptr;
  for (const std::string& command : commands) list = curl_slist_append(list, command.c_str());
  const std::string url = FtpUrl(s.server, folder, "");
  curl_easy_setopt(s.easy, CURLOPT_URL, url.c_str());
  // No listing or file is transferred; the step exists for its commands, which are sent in list
  // order, and a refused one ends it with an error.
  curl_easy_setopt(s.easy, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(s.easy, CURLOPT_QUOTE, list);
  s.name.clear();
  FtpOutcome outcome = RunStep(s);
  // libcurl keeps the pointer to the list instead of copying it, so the option is cleared before
  // the list is freed.
  curl_easy_setopt(s.easy, CURLOPT_QUOTE, nullptr);
  curl_slist_free_all(list);
  return outcome;
}

}  // namespace tw::net
