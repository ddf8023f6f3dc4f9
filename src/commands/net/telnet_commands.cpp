// Handlers of the telnet commands. Connections belong to the run that opened them, are named by
// their 1-based place in the run's list (never reused) and are closed when the run ends.
#include "commands/net/telnet_commands.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "commands/net/telnet_session.h"
#include "interp/engine.h"
#include "interp/family_state.h"
#include "interp/number_format.h"
#include "interp/param_split.h"
#include "interp/text.h"

namespace tw {

namespace {

constexpr int64_t kDefaultTimeoutMs = 60000;

struct TelnetConnection {
  net::TelnetSession session;
  int64_t timeoutMs = kDefaultTimeoutMs;  // the last wait's time-out applies to later connects
};

struct TelnetState : FamilyState {
  std::vector<std::unique_ptr<TelnetConnection>> connections;
  void RunEnded(Engine&) override { connections.clear(); }
};

int64_t WholeNumber(const std::string& text) {
  int64_t n = 0;
  return TryTextToInt64(std::string(TrimBlanks(text)), n) ? n : 0;
}

bool StopOrExit(Engine& e) { return e.StopRequested() || (e.HasRun() && e.run0().Terminated); }

// Runs the engine's pump at most every 20 ms; false once the script is to stop.
net::KeepGoingFn Pump(Engine& e) {
  auto last = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  return [&e, last] {
    const auto now = std::chrono::steady_clock::now();
    if (now - *last >= std::chrono::milliseconds(20)) {
      *last = now;
      e.ProcessMessages();
    }
    return !StopOrExit(e);
  };
}

// The connection a reference names, nullptr for a reference outside the list.
TelnetConnection* Find(Engine& e, const std::string& reference) {
  auto& list = e.Family<TelnetState>().connections;
  const int64_t n = WholeNumber(reference);
  if (n < 1 || n > static_cast<int64_t>(list.size())) return nullptr;
  return list[static_cast<size_t>(n - 1)].get();
}

void StoreLog(Engine& e, const TelnetConnection& c) {
  e.PutVariable("TELNET_SESSIONLOG", BytesToUtf8(c.session.log()));
}

// TelnetConnect>host,port,reference variable
void vrTelnetConnect(Engine& e, const std::string& params) {
  std::vector<std::string> f = SplitPositional(params, 3);
  f.resize(3);
  const std::string host(TrimBlanks(e.GetVariable(f[0])));
  std::string port(TrimBlanks(e.GetVariable(f[1])));
  if (port.empty()) port = "23";
  auto& list = e.Family<TelnetState>().connections;
  list.push_back(std::make_unique<TelnetConnection>());  // the place is taken even if this fails
  TelnetConnection& c = *list.back();
  std::string why;
  if (!c.session.Connect(host, port, c.timeoutMs, Pump(e), why)) {
    e.PutVariable(f[2], "0");
    const std::string text = "TelnetConnect " + host + ": " + why;
    e.LogStep(text);
    std::fprintf(stderr, "tarnwick: %s\n", text.c_str());
    return;
  }
  e.PutVariable(f[2], std::to_string(list.size()));
  StoreLog(e, c);
}

// TelnetSend>reference,text   (the text is the rest of the line, commas included)
void vrTelnetSend(Engine& e, const std::string& params) {
  std::vector<std::string> f = SplitPositional(params, 2);
  f.resize(2);
  TelnetConnection* c = Find(e, e.GetVariable(f[0]));
  if (!c) return;
  c->session.Send(e.GetVariable(f[1]), Pump(e));
  StoreLog(e, *c);
}

// TelnetWaitFor>reference,awaited text,time-out in seconds,result variable
void vrTelnetWaitFor(Engine& e, const std::string& params) {
  std::vector<std::string> f = SplitPositional(params, 4);
  f.resize(4);
  TelnetConnection* c = Find(e, e.GetVariable(f[0]));
  if (!c) return;
  const std::string awaited = e.GetVariable(f[1]);
  c->timeoutMs = std::max<int64_t>(0, WholeNumber(e.GetVariable(f[2]))) * 1000;
  std::string before;
  const auto end = c->session.WaitFor(awaited, c->timeoutMs, Pump(e), before);
  // Text found with nothing before it counts as nothing seen.
  e.PutVariable(f[3], end == net::TelnetSession::WaitEnd::Found && !before.empty() ? BytesToUtf8(before) : "TIMEOUT");
  StoreLog(e, *c);
}

// TelnetClose>reference
void vrTelnetClose(Engine& e, const std::string& params) {
  TelnetConnection* c = Find(e, e.GetVariable(params));
  if (!c) return;
  c->session.Close();
  StoreLog(e, *c);
}

}  // namespace

void RegisterTelnetHandlers(HandlerRegistry& r) {
  static const HandlerDef defs[] = {
      {"vrTelnetConnect", vrTelnetConnect},
      {"vrTelnetSend", vrTelnetSend},
      {"vrTelnetWaitFor", vrTelnetWaitFor},
      {"vrTelnetClose", vrTelnetClose},
  };
  r.Add(defs);
}

}  // namespace tw
