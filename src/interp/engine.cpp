// The engine's process-wide state: stop and pause, the pump, waits, settings.
#include "interp/engine.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <ctime>
#include <iterator>
#include <thread>
#include <unistd.h>

#include "fileio/live_temp_files.h"
#include "interp/expression/expression.h"
#include "interp/handler_registry.h"
#include "interp/interpreter.h"
#include "interp/text.h"
#include "platform/none/no_desktop.h"

namespace tw {

namespace {
volatile std::sig_atomic_t g_interrupts = 0;
volatile std::sig_atomic_t g_signal = 0;  // the signal that asked for the stop; 0 for a request

// Ctrl+C, SIGTERM and SIGHUP: the first requests the stop, so the run ends at its next check
// and releases what it holds (pressed keys, blocked input, temporary files); a second one ends
// the process at once.
void OnInterrupt(int sig) {
  if (g_interrupts > 0) {
    fileio::RemoveLiveTempFiles();  // a write in progress leaves no temporary file behind
    _exit(128 + sig);
  }
  g_signal = sig;
  g_interrupts = 1;
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGINT: return "Ctrl+C (SIGINT)";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a stop request";
  }
}
}  // namespace

namespace {
std::string g_cwd;
bool g_cwdKnown = false;
uint64_t g_cwdGeneration = 1;
}  // namespace

uint64_t WorkingDirectoryGeneration() { return g_cwdGeneration; }

int ChangeWorkingDirectory(const std::string& path) {
  g_cwdKnown = false;
  ++g_cwdGeneration;
  return chdir(path.c_str());
}

const std::string& WorkingDirectory() {
  if (!g_cwdKnown) {
    char buf[PATH_MAX];
    g_cwd = getcwd(buf, sizeof buf) ? buf : "";
    g_cwdKnown = !g_cwd.empty();
  }
  return g_cwd;
}

void Engine::RequestStopFromSignal() { g_interrupts = 1; }

void InstallInterruptHandler() {
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

Engine::Engine(EngineOptions options) : m_options(std::move(options)) {
  static platform::ConsoleUi consoleUi;
  static platform::NoDesktop noDesktop;  // engines built without a desktop (tests, fuzzing)
  if (!m_options.ui) m_options.ui = &consoleUi;
  if (!m_options.desktop) m_options.desktop = &noDesktop;
  m_randSeed = static_cast<int32_t>(std::time(nullptr) ^ (getpid() << 16));
  // Arguments are searched from the first one given to scripts, provided another follows it.
  const auto& a = m_options.args;
  if (a.size() > m_options.firstScriptArg + 1)
    m_scriptArgs.assign(a.begin() + static_cast<long>(m_options.firstScriptArg), a.end());
  // The expression language's messages ("Line: N text") are script errors of the line running.
  expr::SetMessageSink([this](const std::string& text) {
    if (!m_run) {
      ownBoxes().PlainMessage(text);
      return;
    }
    std::string_view message = text;
    if (message.substr(0, 6) == "Line: ") {
      const size_t blank = message.find(' ', 6);
      message = blank == std::string_view::npos ? std::string_view() : message.substr(blank + 1);
    }
    PerformError(std::string(message));
  });
  // A modal box waits through the engine's own pump, so the desktop, the stop key and the
  // families' ticks go on while it is open.
  ui().SetWaiter([this](int maxMs) {
    ProcessMessages();
    if (maxMs > 0) WaitForWake(maxMs);
    return !m_stopRequested && !(m_run && m_run->store->run.Terminated);
  });
}

Engine::~Engine() {
  for (EngineHookFn hook : Handlers().StopHooks()) hook(*this);
  ui().SetWaiter(nullptr);
  expr::SetMessageSink(nullptr);
}

void Engine::Stop(std::string_view by) {
  if (m_stoppedBy.empty() && !by.empty()) m_stoppedBy = std::string(by);
  m_stopRequested = true;
  for (EngineHookFn hook : Handlers().StopHooks()) hook(*this);
}

void Engine::ProcessMessages() {
  if (g_interrupts == 1) {
    g_interrupts = 2;  // a second Ctrl+C now ends the process
    Stop(SignalName(g_signal));
  }
  desktop().session().Pump();
  ui().Pump();
  for (EngineHookFn hook : Handlers().TickHooks()) hook(*this);
}

void Engine::VRWait(int64_t ms) {
  if (ms < 0) return;
  if (m_options.maxWaitMs >= 0 && ms > m_options.maxWaitMs) ms = m_options.maxWaitMs;
  auto start = std::chrono::steady_clock::now();
  while (!m_stopRequested) {
    if (m_run && m_run->store->run.Terminated) return;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (elapsed >= ms) return;
    ProcessMessages();
    // Block on the desktop's events instead of polling.
    WaitForWake(std::min<int64_t>(ms - elapsed, 50));
  }
}

void Engine::WaitForWake(int64_t maxMs) {
  WaitPlan plan;
  plan.maxMs = std::max<int64_t>(maxMs, 1);
  for (WaitHookFn hook : Handlers().WaitHooks()) hook(*this, plan);
  if (int fd = ui().WakeFd(); fd >= 0) plan.fds.push_back(fd);
  if (ui().HasWindows()) plan.maxMs = std::min<int64_t>(plan.maxMs, platform::Ui::kWaitSliceMs);
  plan.maxMs = std::clamp<int64_t>(plan.maxMs, 1, INT_MAX);
  desktop().session().WaitForEvents(static_cast<int>(plan.maxMs), plan.fds);
}

// Mirrors GetVariable2("%NAME%"): the innermost variable NAME gives its value, resolved once
// more in the innermost non-empty scope; whenever that second step, a variable literally named
// "%NAME%", a percent sign in the value or trimming could matter, the general path answers.
bool Engine::FastReference(std::string_view name, std::string& out, const VariableEntry** hitOut) {
  if (!m_run || !m_scriptArgs.empty() || name.empty() || name == "VAREXPLICIT") return false;
  if (name.find_first_of("% {}") != std::string_view::npos) return false;
  VariableStore& vs = *m_run->store;
  if (vs.FixedIs(kIgnoreSpaces, "1")) return false;
  // The innermost scope holding anything resolves the value once more; the variable is the
  // innermost of its name.
  const std::vector<uint32_t>& filled = vs.FilledScopes();
  const VariableEntry* hit = nullptr;
  if (!filled.empty()) {
    const Scope& resolving = vs.scope(filled.back());
    bool implicitNames = vs.FixedIs(kVarExplicit, "0");
    if (implicitNames) {
      std::string ref;
      ref.reserve(name.size() + 2);
      ref += '%';
      ref += name;
      ref += '%';
      if (vs.Holders(ref)) return false;  // a variable literally named "%NAME%"
    }
    long s = vs.Innermost(name);
    if (s >= 0) {
      const Scope& sc = vs.scope(static_cast<size_t>(s));
      int pos = sc.Find(name);
      if (pos >= 0) hit = &sc.at(static_cast<size_t>(pos));
    }
    if (hit && hit->Value != name) {
      const std::string& v = hit->Value;
      if (v.find('%') != std::string::npos) return false;
      if (implicitNames && v.find(' ') == std::string::npos && resolving.Find(v) >= 0) return false;
      out = v;
      *hitOut = hit;
      return true;
    }
  }
  out.clear();
  out.reserve(name.size() + 2);
  out += '%';
  out += name;
  out += '%';
  *hitOut = hit;
  return true;
}

bool Engine::FastSetting(std::string_view name, std::string& out) {
  if (!m_run) return false;
  VariableStore& vs = *m_run->store;
  if (m_scriptArgs.empty()) {
    if (const std::string* cached = vs.CachedSetting(name)) {
      out = *cached;
      return true;
    }
  }
  const VariableEntry* hit = nullptr;
  if (!FastReference(name, out, &hit)) return false;
  // The answer depends on the names present (covered by the change counter), on the two fixed
  // entries FastReference reads and on the value of the entry found.
  Scope& s0 = vs.scope(0);
  for (FixedEntry f : {kVarExplicit, kIgnoreSpaces})
    if (static_cast<size_t>(f) < s0.size()) s0.at(f).watched = true;
  if (hit) hit->watched = true;
  vs.CacheSetting(name, out);
  return true;
}

namespace {
constexpr std::string_view kHotSettingNames[] = {"STEP_DELAY", "CWD", "IGNOREERRORS", "DISABLE_COMPLEX_EXPRESSIONS",
                                                 "_WRITE_LOG_FILE", "_DUMP_VARS"};
static_assert(std::size(kHotSettingNames) == static_cast<size_t>(HotSetting::kCount));
}  // namespace

const std::string& Engine::Setting(HotSetting which) {
  static thread_local std::string noRun;
  std::string_view name = kHotSettingNames[static_cast<size_t>(which)];
  if (!m_run) return noRun = Setting(name);
  VariableStore::CachedValue& slot = m_run->store->Hot(which);
  if (slot.valid && slot.changes == t_variableChanges) return slot.value;
  // Only the fast path records what its answer depends on, so only its answers are kept.
  slot.valid = FastSetting(name, slot.value);
  if (!slot.valid) slot.value = Setting(name);
  slot.changes = t_variableChanges;
  ++slot.version;
  return slot.value;
}

uint32_t Engine::StepDelay() {
  const std::string& text = Setting(HotSetting::kStepDelay);
  if (!m_run) return MyStrToInt(text);
  VariableStore::CachedValue& slot = m_run->store->Hot(HotSetting::kStepDelay);
  if (slot.numberVersion != slot.version) {
    slot.number = MyStrToInt(text);
    slot.numberVersion = slot.version;
  }
  return slot.number;
}

std::string Engine::Setting(std::string_view name) {
  std::string fast;
  if (FastSetting(name, fast)) return fast;
  std::string ref = "%";
  ref += name;
  ref += '%';
  return GetVariable(ref);
}

bool Engine::IsSet(std::string_view name) {
  std::string ref = "%";
  ref += name;
  ref += '%';
  return Setting(name) != ref;
}

int32_t Engine::LineNumber() const {
  if (!m_run) return 0;
  const Scope& s0 = m_run->store->scope(0);
  return s0.empty() ? 0 : s0.at(kLineNum).LineNum;
}


std::string Engine::EngineDir() const {
  const std::string& p = m_options.exePath;
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

}  // namespace tw
