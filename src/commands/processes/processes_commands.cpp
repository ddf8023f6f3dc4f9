// Handlers of the processes family: starting programs and documents, testing for, waiting for
// and ending processes, ending the session.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "commands/families.h"
#include "commands/processes/process_list.h"
#include "commands/processes/program_start.h"
#include "commands/processes/spawn.h"
#include "interp/engine.h"
#include "interp/number_format.h"
#include "interp/param_split.h"
#include "interp/text.h"
#include "interp/variable_store.h"

namespace tw {

namespace {

bool StopOrExit(Engine& e) { return e.StopRequested() || (e.HasRun() && e.run0().Terminated); }

std::string ErrnoText(int err) { return std::to_string(err) + ":" + std::strerror(err); }

bool FileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The file and parameter parts of an elevated run's command: a quoted file runs to its closing
// quote; otherwise, unless the whole text names an existing file, the file ends at the first
// blank.
void SplitElevatedCommand(const std::string& cmd, std::string& file, std::string& params) {
  if (!cmd.empty() && cmd[0] == '"') {
    size_t close = cmd.find('"', 1);
    if (close == std::string::npos) close = cmd.size();
    file = cmd.substr(1, close - 1);
    params = close < cmd.size() ? cmd.substr(close + 1) : std::string();
    return;
  }
  size_t blank = cmd.find(' ');
  if (!FileExists(cmd) && blank != std::string::npos) {
    file = cmd.substr(0, blank);
    params = cmd.substr(blank + 1);
    return;
  }
  file = cmd;
  params.clear();
}

// Run>command line
// RP_WINDOWMODE has no effect here: programs choose their own windows. RP_WIN64PROCESS has no
// effect either (there is no file-system redirection to switch), but is reset to "0" as a run
// that used it always does.
void vrRunProgram(Engine& e, const std::string& params) {
  const std::string cmd = e.GetVariable(params);
  const int32_t waitMode = MyStrToIntSigned(e.Setting("RP_WAIT"));
  const bool showErrors = e.Setting("RP_DISPLAYERROR") != "0";

  if (e.FlagOn("RP_ADMIN")) {
    std::string file, args;
    SplitElevatedCommand(cmd, file, args);
    ShellExecResult r = DoShellExec(e, file, args, Elevation::Yes, waitMode == 1);
    if (!r.ok && showErrors) e.PerformError("Error Executing " + cmd + " (" + r.failure + ")");
    return;
  }

  const bool win64 = e.FlagOn("RP_WIN64PROCESS");
  StartWait wait = StartWait::None;
  if (waitMode == 1) wait = StartWait::ForEnd;
  if (waitMode == 2) wait = StartWait::ForInput;
  StartResult r = WinExecAndWait32V2(e, cmd, wait);
  // A program that started counts as started, also when it has already ended with a small exit
  // code by the time the code is read.
  if (r.started) {
    e.PutVariable("RP_RESULT", std::to_string(r.exitCode));
  } else {
    if (showErrors) e.PerformError("Error Executing " + cmd + " (" + ErrnoText(r.error) + ")");
    e.PutVariable("RP_RESULT", "-1:" + std::to_string(r.error));
  }
  if (win64) e.PutVariable("RP_WIN64PROCESS", "0");
}

// ExecuteFile>file[,parameters]
void vrExecuteFile(Engine& e, const std::string& params) {
  std::string fileText = params, paramText;
  size_t comma = params.rfind(',');
  if (comma != std::string::npos) {
    fileText = params.substr(0, comma);
    paramText = params.substr(comma + 1);
  }
  const std::string file = e.GetVariable(fileText);
  const std::string parameters = e.GetVariable(paramText);
  ShellExecResult r = DoShellExec(e, file, parameters, Elevation::No, false);
  if (!r.ok) e.PerformError("Unable to open " + file + " (" + r.failure + ")");
}

// ProcessExists>process name,result
void vrProcessExists(Engine& e, const std::string& params) {
  std::vector<std::string> f = SplitPositional(params, 2);
  const std::string name = e.GetVariable(f[0]);
  const std::string& result = f.size() > 1 ? f[1] : std::string();
  e.PutVariable(result, FindProcesses(name).empty() ? "False" : "True");
}

// KillProcess>process name or process id
// SIGKILL cannot carry an exit code: the ended process reports the signal instead. Processes
// that cannot be signalled (another user's) are left alone without an error.
void vrKillProcess(Engine& e, const std::string& params) {
  const std::string target = e.GetVariable(params);
  if (IsNumericText(target)) {
    int64_t id = 0;
    // Only a real process id: kill() reads 0 and negative numbers as process groups.
    if (TryTextToInt64(TrimBlanks(target), id) && id > 0 && id <= 0x7fffffff)
      ::kill(static_cast<pid_t>(id), SIGKILL);
    return;
  }
  const pid_t self = ::getpid();
  bool killSelf = false;
  for (const ProcessInfo& p : FindProcesses(target)) {
    if (p.pid == self) {
      killSelf = true;  // last, so that every other match is ended first
      continue;
    }
    ::kill(p.pid, SIGKILL);
  }
  if (killSelf) ::kill(self, SIGKILL);
}

// Shared by WaitProcessExists and WaitProcessTerminated: waits until a process of the name
// exists (or none does), the script stops or WFP_TIMEOUT seconds have passed.
void WaitForProcessState(Engine& e, const std::string& params, bool awaitExists) {
  using Clock = std::chrono::steady_clock;
  e.PutVariable("WFP_RESULT", "TRUE");
  const std::string timeoutText = e.Setting("WFP_TIMEOUT");
  double seconds = 0;
  const bool parsed = TryTextToFloat(timeoutText, NumberFormat::decimal(), seconds) ||
                      TryTextToFloat(timeoutText, '.', seconds);
  const bool limited = parsed && seconds != 0;
  seconds = std::clamp(seconds, -1e8, 1e8);  // keeps the deadline inside the clock's range
  const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
  const std::string name = e.GetVariable(params);
  // Reading /proc costs about a millisecond, so the list is read every 10 ms.
  constexpr int64_t kPollMs = 10;
  while (FindProcesses(name).empty() == awaitExists && !StopOrExit(e)) {
    const auto now = Clock::now();
    if (limited && now >= deadline) {
      e.PutVariable("WFP_RESULT", "FALSE");
      return;
    }
    int64_t turn = kPollMs;
    if (limited)
      turn = std::min<int64_t>(turn, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1);
    e.VRWait(turn);
  }
}

// WaitProcessExists>process name
void vrWaitProcExists(Engine& e, const std::string& params) { WaitForProcessState(e, params, true); }

// WaitProcessTerminated>process name
void vrWaitProcTerminated(Engine& e, const std::string& params) {
  WaitForProcessState(e, params, false);
}

// The session request for a shut-down mode: 0 shut down, 1 restart, 2 log off; 3-5 the same
// without asking running programs (inhibitor locks are ignored); 6 and up log off without
// asking, negative numbers log off. Logging off ends the session through logind, which does
// not ask programs either way.
std::vector<std::string> SessionRequest(int32_t mode) {
  const bool forced = mode >= 3;
  const int32_t kind = (mode >= 0 && mode <= 5) ? mode % 3 : 2;
  if (kind == 0 || kind == 1) {
    std::vector<std::string> argv = {"systemctl", kind == 0 ? "poweroff" : "reboot"};
    if (forced) argv.push_back("-i");
    return argv;
  }
  const char* session = std::getenv("XDG_SESSION_ID");
  if (session && *session) return {"loginctl", "terminate-session", session};
  return {"loginctl", "terminate-user", std::to_string(::getuid())};
}

// ShutDownWindows>mode
void ShutDownWindows(Engine& e, const std::string& params) {
  const int32_t mode = MyStrToIntSigned(e.GetVariable(params));
  e.Stop();
  const std::vector<std::string> argv = SessionRequest(mode);
  const std::string request = Join(argv, " ");
  SpawnResult s = SpawnProgram(argv);
  if (!s.ok()) {
    e.PerformError("Unable to request the end of the session: " + request + " (" +
                   ErrnoText(s.error) + ")");
    return;
  }
  // The script is stopping, so this wait cannot go through VRWait; the tools answer at once
  // unless an authentication prompt is up, which is given a minute.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  ChildState st = PollChild(s.pid);
  while (!st.ended && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    st = PollChild(s.pid);
  }
  if (!st.ended) {
    ForgetChild(s.pid);
    return;
  }
  if (st.exitCode != 0)
    e.PerformError("Unable to request the end of the session: " + request + " ended with code " +
                   std::to_string(st.exitCode));
}

// DisableFileSystemRedirection / EnableFileSystemRedirection: there is no file-system
// redirection on this platform, so both do nothing.
void vrDisableFileSystemRedirection(Engine&, const std::string&) {}
void vrEnableFileSystemRedirection(Engine&, const std::string&) {}

}  // namespace

void RegisterProcessHandlers(HandlerRegistry& r) {
  static const HandlerDef kHandlers[] = {
      {"vrRunProgram", vrRunProgram},
      {"vrExecuteFile", vrExecuteFile},
      {"vrProcessExists", vrProcessExists},
      {"vrKillProcess", vrKillProcess},
      {"vrWaitProcExists", vrWaitProcExists},
      {"vrWaitProcTerminated", vrWaitProcTerminated},
      {"ShutDownWindows", ShutDownWindows},
      {"vrDisableFileSystemRedirection", vrDisableFileSystemRedirection},
      {"vrEnableFileSystemRedirection", vrEnableFileSystemRedirection},
  };
  r.Add(kHandlers);
}

}  // namespace tw
