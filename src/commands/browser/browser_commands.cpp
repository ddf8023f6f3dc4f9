// Handlers of the browser family: element contents, events on elements and the wait for a
// loaded page, in a Chromium that listens on a debugging port of 127.0.0.1.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "commands/browser/devtools_connection.h"
#include "commands/browser/page_scripts.h"
#include "commands/browser/target_list.h"
#include "commands/families.h"
#include "interp/engine.h"
#include "interp/number_format.h"
#include "interp/param_split.h"
#include "interp/text.h"
#include "interp/variable_store.h"

namespace tw {

namespace {

using browser::Clock;

// Carries out script commands on one page of a running Chromium. A handler expands its parameters,
// StartCall turns the settings into a port, a deadline and a pump, FindPage picks a page by its
// URL text, and a DevToolsSession evaluates a generated script there. The element commands go
// through RunInPage and then read the JSON value that comes back, while the wait command polls
// over one session in its own loop. Listing, opening and evaluating draw on the same deadline. No
// connection is kept between commands.
constexpr const char* kNoMatch = "No matching IE instance found";
constexpr const char* kTagNotFound = "Tag not found";
constexpr const char* kClickFailed = "Error invoking tag click";
constexpr const char* kFocusFailed = "Error focusing element";
constexpr const char* kValueFailed = "unable to set tag value";
constexpr int64_t kDefaultPort = 9222;
constexpr int64_t kDefaultTimeoutSeconds = 60;

// HasRun() is tested first, so run0() is not touched while there is no run.
bool StopOrExit(Engine& e) { return e.StopRequested() || (e.HasRun() && e.run0().Terminated); }

// Why a command could not reach the browser, for the run's log and standard error (the script
// error itself keeps its fixed text).
void Explain(Engine& e, const std::string& why) {
  const std::string text = "browser: " + why;
  e.LogStep(text);
  std::fprintf(stderr, "tarnwick: %s\n", text.c_str());
}

// What every exchange with the browser needs: the port, one deadline for the whole command, and
// the pump that keeps the engine answering and ends the exchange on the stop request.
struct BrowserCall {
  uint16_t port = 0;
  // The limit taken from the setting, kept for the error texts; the deadline comes sooner when
  // maxWaitMs is shorter.
  int64_t timeoutSeconds = 0;
  // A fixed point in time, not a span: each step that receives it has only what the earlier steps
  // left.
  Clock::time_point deadline;
  browser::KeepGoing keepGoing;
};

// A bad port ends the command with a script error and no value, while a bad timeout quietly falls
// back to the default.
std::optional<BrowserCall> StartCall(Engine& e) {
  BrowserCall call;
  int64_t port = kDefaultPort;
  if (e.IsSet("BROWSER_DEBUG_PORT")) {
    const std::string text = e.Setting("BROWSER_DEBUG_PORT");
    // The range test also keeps the cast to uint16_t below exact: 65536 would otherwise turn into
    // port 0.
    if (!TryTextToInt64(std::string(TrimBlanks(text)), port) || port < 1 || port > 65535) {
      e.PerformError("BROWSER_DEBUG_PORT is not a port number from 1 to 65535: " + text);
      return std::nullopt;
    }
  }
  call.port = static_cast<uint16_t>(port);
  int64_t seconds = kDefaultTimeoutSeconds;
  if (e.IsSet("BROWSER_TIMEOUT")) {
    int64_t set = 0;
    // Text that is no number, zero or a negative value leaves the 60 seconds in place; large
    // values are cut to one day, so 100000 becomes 86400.
    if (TryTextToInt64(std::string(TrimBlanks(e.Setting("BROWSER_TIMEOUT"))), set) && set > 0)
      seconds = std::min<int64_t>(set, 24 * 3600);
  }
  call.timeoutSeconds = seconds;
  auto span = std::chrono::milliseconds(seconds * 1000);
  // A negative maxWaitMs means no cap. With the default 60 seconds and a maxWaitMs of 5000 the
  // span is 5 seconds; with 0 the deadline is already reached.
  if (e.options().maxWaitMs >= 0) span = std::min(span, std::chrono::milliseconds(e.options().maxWaitMs));
  call.deadline = Clock::now() + span;
  // Messages are pumped before the test, so a stop request that arrives with them ends the
  // exchange at once. The engine is captured by reference and must outlive the call.
  call.keepGoing = [&e] {
    e.ProcessMessages();
    return !StopOrExit(e);
  };
  return call;
}

// Stopped stands apart from the two failures because a stop must end the command without a script
// error.
enum class Found { Page, NoPage, NoBrowser, Stopped };

// The first page target whose URL contains `urlText`, case aside.
Found FindPage(Engine& e, const BrowserCall& call, const std::string& urlText, browser::PageTarget& page) {
  std::string body;
  const browser::Outcome listed = browser::FetchTargetList(call.port, call.deadline, call.keepGoing, body);
  if (listed.failure == browser::Failure::Stopped) return Found::Stopped;
  if (!listed.ok()) {
    Explain(e, listed.message + "; start Chromium with --remote-debugging-port=" + std::to_string(call.port) +
                   " or set BROWSER_DEBUG_PORT");
    return Found::NoBrowser;
  }
  const std::optional<std::vector<browser::PageTarget>> pages = browser::ParseTargetList(body);
  if (!pages) {
    Explain(e, "127.0.0.1:" + std::to_string(call.port) + " gave no list of pages");
    return Found::NoBrowser;
  }
  const browser::PageTarget* match = browser::FirstPageWithUrl(*pages, urlText);
  if (!match) return Found::NoPage;
  // Copied out because the list is local and ends with this function.
  page = *match;
  return Found::Page;
}

// Turns a failed exchange into the script error; a stop returns silently, since the script is
// ending anyway.
void ReportExchangeFailure(Engine& e, const BrowserCall& call, const browser::Outcome& outcome) {
  if (outcome.failure == browser::Failure::Stopped) return;
  if (outcome.failure == browser::Failure::TimedOut) {
    e.PerformError("The browser did not answer within " + std::to_string(call.timeoutSeconds) +
                   " seconds (BROWSER_TIMEOUT)");
    return;
  }
  e.PerformError("Browser: " + outcome.message);
}

nlohmann::json EvaluateParams(const std::string& script) {
  // returnByValue makes the browser send the result as JSON instead of a handle to an object in
  // the page, and userGesture has the script treated as started by the user, which some page
  // actions require.
  return {{"expression", script}, {"returnByValue", true}, {"userGesture", true}, {"awaitPromise", false}};
}

// Runs `script` in the page whose URL contains `urlText`; false after reporting why not.
bool RunInPage(Engine& e, const std::string& urlText, const std::string& script, nlohmann::json& value) {
  std::optional<BrowserCall> call = StartCall(e);
  if (!call) return false;
  browser::PageTarget page;
  switch (FindPage(e, *call, urlText, page)) {
    case Found::Page: break;
    case Found::Stopped: return false;
    case Found::NoPage:
    // Both cases give the script the same fixed text; for NoBrowser, FindPage has already logged
    // the actual reason.
    case Found::NoBrowser: e.PerformError(kNoMatch); return false;
  }
  browser::DevToolsSession session;
  browser::Outcome outcome = session.Open(call->port, page.id, call->deadline, call->keepGoing);
  nlohmann::json answer;
  // Call runs only after a successful Open, and a failure of either reaches the same report
  // through `outcome`.
  if (outcome.ok())
    outcome = session.Call("Runtime.evaluate", EvaluateParams(script), call->deadline, call->keepGoing, answer);
  if (!outcome.ok()) {
    ReportExchangeFailure(e, *call, outcome);
    return false;
  }
  std::string error;
  // A completed exchange can still bring no usable value; the reason then comes back in `error`.
  std::optional<nlohmann::json> result = browser::EvaluatedValue(answer, error);
  if (!result) {
    e.PerformError("Browser: " + error);
    return false;
  }
  value = std::move(*result);
  return true;
}

// Shared by IEGetTags and IEGetTagsByAttrib: the contents into arr_1 ... arr_n, arr_count and arr.
void GetTags(Engine& e, const std::string& urlText, const std::string& tag, const std::string& kind,
             const std::optional<browser::AttributeFilter>& filter, const std::string& arr) {
  nlohmann::json value;
  // A failure returns before the first PutVariable, so the array variables are not half written.
  if (!RunInPage(e, urlText, browser::TagContentsScript(tag, browser::ContentKindOf(kind), filter), value)) return;
  std::optional<std::vector<std::string>> texts = browser::ContentTexts(value);
  if (!texts) {
    e.PerformError("Browser: the page gave no list of elements");
    return;
  }
  // Numbering starts at 1: three elements with the array name T fill T_1, T_2 and T_3, then
  // T_count and T both get 3. An empty list writes no numbered entry and sets both counts to 0.
  for (size_t k = 0; k < texts->size(); ++k)
    e.PutVariable(arr + "_" + std::to_string(k + 1), (*texts)[k], true, "_n", arr);
  const std::string count = std::to_string(texts->size());
  e.PutVariable(arr + "_count", count, true, "_n", arr);
  e.PutVariable(arr, count, true, "_n", arr);
}

// Shared by IETagEvent and IETagEventByAttrib.
void TagEvent(Engine& e, const std::string& urlText, const std::string& tag, int64_t index,
              const std::optional<browser::AttributeFilter>& filter, const std::string& eventText,
              const std::string& valueText) {
  browser::TagEvent event;
  const std::string name = LowerAscii(eventText);
  // The name is compared in lower case, so CLICK works too. Other names leave both flags false,
  // and the value text is passed on in every case.
  event.click = name == "click";
  event.focus = name == "focus";
  event.value = valueText;
  nlohmann::json value;
  if (!RunInPage(e, urlText, browser::TagEventScript(tag, index, filter, event), value)) return;
  const std::string status = browser::TextField(value, "status");
  if (status == "ok") return;
  // The status word tells which step failed in the page; the last branch catches a missing or
  // unknown word, so a malformed answer does not pass for success.
  if (status == "notfound") e.PerformError(kTagNotFound);
  else if (status == "click") e.PerformError(kClickFailed);
  else if (status == "focus") e.PerformError(kFocusFailed);
  else if (status == "value") e.PerformError(kValueFailed);
  else e.PerformError("Browser: the page gave no answer to the event");
}

// Pads the list with empty strings so that handlers can index up to `count` without a check: two
// fields given where five are wanted leave three empty. Surplus fields are kept.
std::vector<std::string> Fields(const std::string& params, size_t count) {
  std::vector<std::string> f = SplitDelimited(params);
  f.resize(std::max(f.size(), count));
  return f;
}

// IEGetTags>URL text,tag,content kind,array
void vrIEGetTagArray(Engine& e, const std::string& params) {
  std::vector<std::string> f = Fields(params, 4);
  // The last field goes on unexpanded because it names the array to write, not a value to read.
  GetTags(e, e.GetVariable(f[0]), e.GetVariable(f[1]), e.GetVariable(f[2]), std::nullopt, f[3]);
}

// IEGetTagsByAttrib>URL text,tag,attribute=value,content kind,array
void vrIEGetTagsByAttrib(Engine& e, const std::string& params) {
  std::vector<std::string> f = Fields(params, 5);
  const std::string urlText = e.GetVariable(f[0]), tag = e.GetVariable(f[1]);
  const browser::AttributeFilter filter = browser::ParseAttributeFilter(e.GetVariable(f[2]));
  GetTags(e, urlText, tag, e.GetVariable(f[3]), filter, f[4]);
}

// IETagEvent>URL text,tag,index,event,value
void vrIETagEvent(Engine& e, const std::string& params) {
  std::vector<std::string> f = Fields(params, 5);
  const std::string urlText = e.GetVariable(f[0]), tag = e.GetVariable(f[1]);
  const int64_t index = MyStrToIntSigned(e.GetVariable(f[2]));
  TagEvent(e, urlText, tag, index, std::nullopt, e.GetVariable(f[3]), e.GetVariable(f[4]));
}

// IETagEventByAttrib>URL text,tag,attribute=value,event,value
void vrIETagEventByAttrib(Engine& e, const std::string& params) {
  std::vector<std::string> f = Fields(params, 5);
  const std::string urlText = e.GetVariable(f[0]), tag = e.GetVariable(f[1]);
  const browser::AttributeFilter filter = browser::ParseAttributeFilter(e.GetVariable(f[2]));
  // The attribute filter chooses the element here, so the index is fixed at 0.
  TagEvent(e, urlText, tag, 0, filter, e.GetVariable(f[3]), e.GetVariable(f[4]));
}

// IEWait>URL text
// Waits while the page is loading: its document not complete, or a click having started a
// navigation that has not replaced the document yet. No page, no wait.
void vrIEWait(Engine& e, const std::string& params) {
  const std::string urlText = e.GetVariable(Fields(params, 1)[0]);
  std::optional<BrowserCall> call = StartCall(e);
  if (!call) return;
  browser::PageTarget page;
  // Unlike RunInPage, this raises no script error of its own when there is no page or no browser;
  // the command simply ends.
  if (FindPage(e, *call, urlText, page) != Found::Page) return;
  browser::DevToolsSession session;
  browser::Outcome outcome = session.Open(call->port, page.id, call->deadline, call->keepGoing);
  const std::string script = browser::LoadStateScript();
  while (outcome.ok()) {
    nlohmann::json answer;
    outcome = session.Call("Runtime.evaluate", EvaluateParams(script), call->deadline, call->keepGoing, answer);
    std::string error;
    std::optional<nlohmann::json> state;
    // A refused call is reset to success with `state` left empty, so the loop asks again instead
    // of failing while the page changes documents.
    if (outcome.ok()) state = browser::EvaluatedValue(answer, error);
    else if (outcome.failure == browser::Failure::Refused) outcome = {};  // no document to ask, between two
    if (!outcome.ok()) break;
    // page.url is the address from the listing made before the loop, so each poll compares against
    // the same starting point.
    if (state && !browser::PageIsLoading(*state, page.url)) return;
    e.ProcessMessages();
    if (StopOrExit(e)) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(call->deadline - Clock::now()).count();
    if (left <= 0) {
      // Given the same failure kind as a timeout inside the session, so both end in the one
      // message below.
      outcome = {browser::Failure::TimedOut, ""};
      break;
    }
    // Sleeps 25 ms at most between polls and less near the end: with 10 ms left it waits 10.
    e.WaitForWake(std::min<int64_t>(left, 25));
  }
  // Closed and TimedOut are handled before the general report because they mean something else
  // here: a vanished page counts as a finished wait, and the timeout text names the page.
  if (outcome.failure == browser::Failure::Closed) return;  // the page went away: nothing loads there
  if (outcome.failure == browser::Failure::TimedOut) {
    e.PerformError("The page did not finish loading within " + std::to_string(call->timeoutSeconds) +
                   " seconds (BROWSER_TIMEOUT): " + page.url);
    return;
  }
  ReportExchangeFailure(e, *call, outcome);
}

}  // namespace

void RegisterBrowserHandlers(HandlerRegistry& r) {
  // The text is the key a handler is registered under and need not resemble the command: IEGetTags
  // is served by vrIEGetTagArray.
  static const HandlerDef defs[] = {
      {"vrIEGetTagArray", vrIEGetTagArray},   {"vrIEGetTagsByAttrib", vrIEGetTagsByAttrib},
      {"vrIETagEvent", vrIETagEvent},         {"vrIETagEventByAttrib", vrIETagEventByAttrib},
      {"vrIEWait", vrIEWait},
  };
  r.Add(defs);
}

}  // namespace tw
