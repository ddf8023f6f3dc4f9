// One HTTP or HTTPS request through libcurl, run so that the engine's pump keeps turning and a
// stop request ends it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fileio/atomic_file.h"

namespace tw::net {

// A server that accepts a connection and then says nothing, or never accepts it, does not hold
// a request for ever when the script set no time-out.
constexpr int64_t kDefaultConnectSeconds = 30;
constexpr int64_t kDefaultIdleSeconds = 300;

struct HttpRequest {
  std::string url;
  bool post = false;
  // A POST sends `body` with the form content type, or, when `multipart` is set, a multipart
  // form of `formFields` (name, value) and `files` (field name, path).
  std::string body;
  bool multipart = false;
  std::vector<std::pair<std::string, std::string>> formFields;
  std::vector<std::pair<std::string, std::string>> files;
  std::string userAgent;
  // Basic authentication, sent with the first request (never to another host a redirect leads
  // to) when `user` is not empty.
  std::string user, password;
  // Through an HTTP proxy when `proxyHost` is not empty; port 0 leaves libcurl's default.
  std::string proxyHost;
  int64_t proxyPort = 0;
  std::string proxyUser, proxyPassword;
  bool followRedirects = true;
  // Longest time without a byte moving either way (and for the connection to be made), in
  // seconds; 0: no limit of our own.
  // Seconds without data before the request is given up, and the longest its connection may take
  // to open; 0: kDefaultIdleSeconds and kDefaultConnectSeconds.
  int64_t readTimeoutSeconds = 0;
  // Seconds the whole request may take, however steadily data comes; 0: no limit.
  int64_t totalTimeoutSeconds = 0;
  bool verifyTls = true;
  std::string caFile;  // trusted roots instead of the system's, when not empty
};

// Where a successful response's body goes: into `memory`, or appended to `file` when it is set.
// Bodies of other responses (errors, redirects not followed) go nowhere.
// The largest body kept in memory (for a variable); a larger one must go to a file.
constexpr size_t kMaxBodyInMemory = 512u << 20;

struct HttpBodySink {
  fileio::AtomicFile* file = nullptr;
  bool discard = false;  // receive the body but keep nothing (a file that could not be begun)
  std::string memory;
  bool writeFailed = false;  // appending to `file` failed; the transfer was ended
  bool tooLarge = false;     // `memory` would have grown past kMaxBodyInMemory; the transfer was ended
};

struct HttpOutcome {
  bool completed = false;  // the whole response arrived
  long status = 0;          // the last status code received, 0 when none
  std::string statusLine;   // that status line as received, without its line end
  std::string contentType;  // the last response's Content-Type value
  bool stopped = false;     // ended because `keepGoing` said so
  bool timedOut = false;
  // Why the request failed, for the log; never holds a password.
  std::string error;
  bool Succeeded() const { return completed && status >= 200 && status <= 299; }
};

// Performs the request. `keepGoing` is called many times a second while the request runs; it
// turns the engine's pump and returns false to end the request.
HttpOutcome PerformHttpRequest(const HttpRequest& request, HttpBodySink& sink,
                               const std::function<bool()>& keepGoing);

}  // namespace tw::net
