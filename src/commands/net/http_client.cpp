// HTTP requests through libcurl's multi interface: the transfer advances in short steps between
// which the engine's pump runs and a stop request is honoured.
#include "commands/net/http_client.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

#include "interp/text.h"

namespace tw::net {

namespace {

using Clock = std::chrono::steady_clock;

// State that libcurl's callbacks share for one request. OnHeader records the status in `outcome`,
// OnBody reads it there to decide whether bytes belong in `sink`, and all three callbacks refresh
// lastActivity, against which PerformHttpRequest measures its idle limit. Both pointers are
// borrowed and must outlive the transfer.
struct Transfer {
  HttpBodySink* sink = nullptr;
  HttpOutcome* outcome = nullptr;
  Clock::time_point lastActivity = Clock::now();
  curl_off_t lastUp = 0;
  bool bodyStarted = false;
  // libcurl hands the body over 16 KiB at a time; a file gets it in larger writes.
  std::string pending;
  static constexpr size_t kWriteSize = size_t{1} << 20;

  // True also when there is nothing to write or no file. The buffer is emptied even when the
  // append fails, so a later call does not write those bytes again; writeFailed preserves the
  // failure for the error text.
  bool FlushPending() {
    if (pending.empty() || !sink->file) return true;
    const bool ok = sink->file->Append(pending).ok();
    pending.clear();
    if (!ok) sink->writeFailed = true;
    return ok;
  }
};

// libcurl reports headers it refuses to buffer (more than 100 KiB) as running out of memory.
bool HeaderRefused(CURLcode result, const Transfer& t) {
#if LIBCURL_VERSION_NUM >= 0x080600
  if (result == CURLE_TOO_LARGE) return true;
#endif
  // Once body bytes have come, the same code means a real shortage of memory, not oversized
  // headers.
  return result == CURLE_OUT_OF_MEMORY && !t.bodyStarted;
}

bool IsSuccessStatus(long status) { return status >= 200 && status <= 299; }

// Called for each header line of every response, including redirects, so the values left in
// `outcome` at the end are those of the last response.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  t.lastActivity = Clock::now();
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.size() > 5 && line.substr(0, 5) == "HTTP/") {
    t.outcome->statusLine = std::string(line);
    const size_t blank = line.find(' ');
    // "HTTP/1.1 404 Not Found" gives 404 from the three characters after the first blank. A line
    // without a blank gives 0, and OnBody then drops the body.
    t.outcome->status = blank == std::string_view::npos ? 0 : std::atol(std::string(line.substr(blank + 1, 3)).c_str());
    // Otherwise the type of a redirect would survive into a final response that names none.
    t.outcome->contentType.clear();
  } else if (StartsWithNoCase(line, "content-type:")) {
    t.outcome->contentType = std::string(TrimBlanks(line.substr(13)));
  }
  return n;
}

// Returning n tells libcurl the bytes were taken; returning 0 for a non-empty block ends the
// transfer with a write error, whose cause is left in writeFailed or tooLarge. A body that is not
// wanted is still counted as taken, so the request can complete normally.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  t.lastActivity = Clock::now();
  t.bodyStarted = true;
  if (!IsSuccessStatus(t.outcome->status) || t.sink->discard) return n;
  if (t.sink->file) {
    t.pending.append(data, n);
    if (t.pending.size() >= Transfer::kWriteSize && !t.FlushPending()) return 0;  // ends the transfer
    return n;
  }
  // Tested before appending, so a body of exactly 512 MiB is still accepted.
  if (t.sink->memory.size() + n > kMaxBodyInMemory) {
    t.sink->tooLarge = true;
    return 0;  // ends the transfer
  }
  t.sink->memory.append(data, n);
  return n;
}

// While a request body is being sent, no header or body callback need come, so this is what keeps
// a long upload from looking idle. libcurl also calls it when nothing moves, hence the comparison.
// A result other than 0 would abort the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t upNow) {
  Transfer& t = *static_cast<Transfer*>(user);
  if (upNow != t.lastUp) {
    t.lastUp = upNow;
    t.lastActivity = Clock::now();
  }
  return 0;
}

// Global set-up has to come before the first handle is made, and call_once makes simultaneous
// first requests wait for it.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsExistingFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Removes every occurrence of the secrets from a message.
std::string WithoutSecrets(std::string text, const HttpRequest& r) {
  for (const std::string* secret : {&r.password, &r.proxyPassword})
    if (!secret->empty()) ReplaceAll(text, *secret, "****");
  return text;
}

// CURL and CURLM are both void, so each handle kind has its own deleter.
struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct CurlDeleter {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

HttpOutcome PerformHttpRequest(const HttpRequest& r, HttpBodySink& sink,
                               const std::function<bool()>& keepGoing) {
  InitCurlOnce();
  HttpOutcome outcome;
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) {
    outcome.error = "the HTTP client could not be created";
    return outcome;
  }
  CURL* h = easy.get();
  Transfer transfer;
  transfer.sink = &sink;
  transfer.outcome = &outcome;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(h, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  // Keeps libcurl from using signals for time-outs, which would affect the whole process.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect cannot lead to another scheme such as file or ftp.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  // OnProgress is called only with this at 0; libcurl's default leaves it off.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024);
  curl_easy_setopt(h, CURLOPT_USERAGENT, r.userAgent.c_str());
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, r.followRedirects ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 15L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, r.verifyTls ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, r.verifyTls ? 2L : 0L);
  if (!r.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, r.caFile.c_str());
  // One setting governs two limits: 60 allows 60 seconds of silence and 60 to connect, while 0 or
  // less gives 300 and 30.
  const int64_t idleSeconds = r.readTimeoutSeconds > 0 ? r.readTimeoutSeconds : kDefaultIdleSeconds;
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT,
                   static_cast<long>(r.readTimeoutSeconds > 0 ? r.readTimeoutSeconds : kDefaultConnectSeconds));

  if (!r.user.empty()) {
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(h, CURLOPT_USERNAME, r.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, r.password.c_str());
  }
  if (!r.proxyHost.empty()) {
    curl_easy_setopt(h, CURLOPT_PROXY, r.proxyHost.c_str());
    curl_easy_setopt(h, CURLOPT_PROXYTYPE, CURLPROXY_HTTP);
    if (r.proxyPort > 0 && r.proxyPort <= 65535) curl_easy_setopt(h, CURLOPT_PROXYPORT, static_cast<long>(r.proxyPort));
    if (!r.proxyUser.empty()) {
      curl_easy_setopt(h, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
      curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, r.proxyUser.c_str());
      curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, r.proxyPassword.c_str());
    }
  }

  std::unique_ptr<curl_slist, CurlDeleter> headers;
  std::unique_ptr<curl_mime, CurlDeleter> mime;
  // A large body is sent at once rather than after a "100 Continue" some servers never send.
  headers.reset(curl_slist_append(headers.release(), "Expect:"));
  if (r.post) {
    if (r.multipart) {
      mime.reset(curl_mime_init(h));
      for (const auto& [name, value] : r.formFields) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_name(part, name.c_str());
        // The explicit size lets a value contain zero bytes.
        curl_mime_data(part, value.data(), value.size());
      }
      for (const auto& [name, path] : r.files) {
        // A missing file is left out of the form; the request still goes ahead.
        if (!IsExistingFile(path)) continue;
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_name(part, name.c_str());
        curl_mime_filedata(part, path.c_str());  // also names the file and derives its type
      }
      curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
    } else {
      headers.reset(curl_slist_append(headers.release(), "Content-Type: application/x-www-form-urlencoded"));
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
      // libcurl does not copy this text, so r.body must stay unchanged until the transfer ends.
      // The size set above keeps it from stopping at a zero byte.
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, r.body.data());
    }
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

  curl_multi_add_handle(multi.get(), h);
  const Clock::time_point started = Clock::now();
  bool overTime = false;
  int running = 1;
  CURLcode result = CURLE_OK;
  bool finished = false;
  // Each turn advances the transfer and collects its result before looking at the stop request and
  // the limits, so a request that finishes in the same step counts as finished.
  while (!finished) {
    curl_multi_perform(multi.get(), &running);
    int pending = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &pending)) {
      if (msg->msg == CURLMSG_DONE) {
        result = msg->data.result;
        finished = true;
      }
    }
    if (finished || running == 0) break;
    if (!keepGoing()) {
      outcome.stopped = true;
      break;
    }
    if (Clock::now() - transfer.lastActivity > std::chrono::seconds(idleSeconds)) {
      outcome.timedOut = true;
      break;
    }
    // Unlike the idle limit, this one is not reset by activity. timedOut covers both limits;
    // overTime only selects the message.
    if (r.totalTimeoutSeconds > 0 && Clock::now() - started > std::chrono::seconds(r.totalTimeoutSeconds)) {
      outcome.timedOut = overTime = true;
      break;
    }
    // Returns early when a socket is ready, and after 50 ms at the latest, so keepGoing is still
    // asked regularly on a silent connection.
    curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
  }
  // The handle must leave `multi` before either is cleaned up.
  curl_multi_remove_handle(multi.get(), h);
  // Writes the last part, smaller than 1 MiB, even after a stop or a failure. A failed write
  // replaces only a success, so an earlier error keeps its own cause.
  if (!transfer.FlushPending() && finished && result == CURLE_OK) result = CURLE_WRITE_ERROR;

  // A stop and both limits leave `finished` false, so they are tested before the general case;
  // overTime precedes timedOut because it sets both.
  if (outcome.stopped) {
    outcome.error = "the request was stopped";
  } else if (overTime) {
    outcome.error = "not done within " + std::to_string(r.totalTimeoutSeconds) + " seconds (HTTP_TOTAL_TIMEOUT)";
  } else if (outcome.timedOut) {
    outcome.error = "no data for " + std::to_string(idleSeconds) + " seconds";
  } else if (!finished) {
    outcome.error = "the request ended without a result";
  } else if (result != CURLE_OK) {
    // For a body that is too large libcurl knows only that the callback refused data, so the flags
    // are consulted before its own error text.
    if (sink.tooLarge)
      outcome.error = "the answer is larger than " + std::to_string(kMaxBodyInMemory >> 20) +
                      " MiB: give HTTPRequest a file to save it in";
    else if (HeaderRefused(result, transfer))
      outcome.error = "the answer's headers are too large (libcurl takes at most 100 KiB of them)";
    else
      outcome.error = sink.writeFailed ? std::string("the body could not be written")
                                       : WithoutSecrets(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result), r);
  } else {
    outcome.completed = true;
  }
  return outcome;
}

}  // namespace tw::net
