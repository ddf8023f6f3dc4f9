// Handlers of the network family: HTTP requests and the connection test.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "commands/families.h"
#include "commands/net/charset_decode.h"
#include "commands/net/default_route.h"
#include "commands/net/ftp_commands.h"
#include "commands/net/telnet_commands.h"
#include "commands/net/http_client.h"
#include "commands/net/mail_commands.h"
#include "commands/net/url_credentials.h"
#include "fileio/atomic_file.h"
#include "interp/engine.h"
#include "interp/number_format.h"
#include "interp/param_split.h"
#include "interp/text.h"

namespace tw {

namespace {

constexpr const char* kConnectFailure = "404 Error connecting to host";
constexpr const char* kDefaultUserAgent = "Mozilla/5.0 (compatible; Tarnwick)";

bool StopOrExit(Engine& e) { return e.StopRequested() || (e.HasRun() && e.run0().Terminated); }

// "name=value&name=value&" as pairs divided at the first "="; empty pieces are skipped.
std::vector<std::pair<std::string, std::string>> SplitPairs(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t start = 0;
  while (start < text.size()) {
    size_t amp = text.find('&', start);
    if (amp == std::string::npos) amp = text.size();
    const std::string piece = text.substr(start, amp - start);
    start = amp + 1;
    if (piece.empty()) continue;
    const size_t eq = piece.find('=');
    if (eq == std::string::npos)
      pairs.emplace_back(piece, "");
    else
      pairs.emplace_back(piece.substr(0, eq), piece.substr(eq + 1));
  }
  return pairs;
}

int64_t WholeNumber(const std::string& text) {
  int64_t n = 0;
  return TryTextToInt64(std::string(TrimBlanks(text)), n) ? n : 0;
}

// Why a request failed, for the run's log and standard error. The URL is the one without
// credentials; the messages of the HTTP client never carry the passwords.
void ReportFailure(Engine& e, const std::string& url, const std::string& why) {
  const std::string text = "HTTPRequest " + url + ": " + why;
  e.LogStep(text);
  std::fprintf(stderr, "tarnwick: %s\n", text.c_str());
}

// HTTPRequest>URL,local file,method,post data,result[,proxy[,proxy port[,proxy user,proxy password]]]
void vrGetWebPage(Engine& e, const std::string& params) {
  std::vector<std::string> f = SplitPositional(params, 9);
  f.resize(9);
  const std::string rawUrl = e.GetVariable(f[0]);
  if (rawUrl.empty()) return;
  const std::string localFile = e.GetVariable(f[1]);
  const std::string method = e.GetVariable(f[2]);
  const std::string postData = e.GetVariable(f[3]);
  const std::string& resultName = f[4];

  net::HttpRequest request;
  const net::UrlCredentials credentials = net::SplitUrlCredentials(rawUrl);
  request.url = credentials.url;
  if (credentials.found) {
    request.user = e.GetVariable(credentials.user);
    request.password = e.GetVariable(credentials.password);
  }
  // HTTP_SSL asks for TLS; an "https" URL has it anyway, and a URL without a scheme gets "https".
  if (e.FlagOn("HTTP_SSL") && request.url.find("://") == std::string::npos)
    request.url = "https://" + request.url;

  request.post = method != "GET";
  request.body = postData;
  request.multipart = e.IsSet("HTTP_POSTFILES");
  if (request.multipart) {
    request.formFields = SplitPairs(postData);
    request.files = SplitPairs(e.Setting("HTTP_POSTFILES"));
  }
  request.userAgent = e.IsSet("HTTP_USERAGENT") ? e.Setting("HTTP_USERAGENT") : kDefaultUserAgent;
  request.followRedirects = e.Setting("HTTP_REDIRECTS") != "0";
  request.readTimeoutSeconds = std::max<int64_t>(0, WholeNumber(e.Setting("HTTP_TIMEOUT")));
  request.totalTimeoutSeconds = std::max<int64_t>(0, WholeNumber(e.Setting("HTTP_TOTAL_TIMEOUT")));
  request.verifyTls = e.Setting("TLS_VERIFY") != "0";
  if (e.IsSet("SSL_ROOT_CERT")) request.caFile = e.Setting("SSL_ROOT_CERT");

  request.proxyHost = e.GetVariable(f[5]);
  if (!request.proxyHost.empty()) {
    request.proxyPort = WholeNumber(e.GetVariable(f[6]));
    request.proxyUser = e.GetVariable(f[7]);
    request.proxyPassword = e.GetVariable(f[8]);
  }

  net::HttpBodySink sink;
  std::optional<fileio::AtomicFile> file;
  if (!localFile.empty()) {
    fileio::AtomicWriteOptions options;
    options.newFileMode = 0666;
    options.applyUmask = true;
    fileio::AtomicStart start = fileio::AtomicFile::Begin(localFile, options);
    if (start.ok() && start.file) {
      file.emplace(std::move(*start.file));
      sink.file = &*file;
    } else {
      sink.discard = true;  // the request still goes out; its success reports the save failure
    }
  }

  auto lastPump = std::chrono::steady_clock::now();
  const net::HttpOutcome outcome = net::PerformHttpRequest(request, sink, [&] {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPump >= std::chrono::milliseconds(20)) {
      lastPump = now;
      e.ProcessMessages();
    }
    return !StopOrExit(e);
  });

  if (!outcome.Succeeded()) {
    // A status line is the answer only when it tells why: after a success status the failure
    // lies in the transfer (a dropped connection, the time-out), and a success code would read
    // as success.
    if (outcome.status > 0 && !(outcome.status >= 200 && outcome.status <= 299)) {
      e.PutVariable(resultName, std::to_string(outcome.status) + " " + outcome.statusLine);
      // After a redirect that was not followed (a loop, a scheme other than HTTP) the status
      // line alone does not say why.
      ReportFailure(e, request.url, outcome.error.empty() ? outcome.statusLine : outcome.statusLine + ": " + outcome.error);
    } else {
      e.PutVariable(resultName, kConnectFailure);
      ReportFailure(e, request.url, outcome.error);
    }
    return;  // the temporary file, if any, goes with `file`
  }
  if (!localFile.empty()) {
    if (!file || !file->Commit().ok()) {
      e.PutVariable(resultName, "Error. Cannot save to " + localFile);
      ReportFailure(e, request.url, "cannot save to " + localFile);
    }
    return;
  }
  const std::string charset = e.IsSet("HTTP_CHARSET") ? e.Setting("HTTP_CHARSET")
                                                      : net::CharsetOfContentType(outcome.contentType);
  e.PutVariable(resultName, net::DecodeBody(sink.memory, charset));
}

// IsConnectedToInternet>result
void IsConnectedToInternet(Engine& e, const std::string& params) {
  e.PutVariable(params, net::MachineHasDefaultRoute() ? "True" : "False");
}

}  // namespace

void RegisterNetHandlers(HandlerRegistry& r) {
  static const HandlerDef defs[] = {
      {"vrGetWebPage", vrGetWebPage},
      {"IsConnectedToInternet", IsConnectedToInternet},
  };
  r.Add(defs);
  RegisterMailHandlers(r);
  RegisterFtpHandlers(r);
  RegisterTelnetHandlers(r);
}

}  // namespace tw
