// Starting programs for scripts: command lines and files handed to the desktop.
#include "commands/processes/program_start.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "commands/processes/command_line_split.h"
#include "commands/processes/spawn.h"
#include "commands/windows/process_window_wait.h"
#include "interp/engine.h"

namespace tw {

namespace {

bool StopOrExit(Engine& e) { return e.StopRequested() || (e.HasRun() && e.run0().Terminated); }

std::string ErrnoText(int err) { return std::to_string(err) + ":" + std::strerror(err); }

// How long a waited-for program has to end after SIGTERM when the run is stopped.
constexpr int kEndGraceMs = 2000;

// The program a file names when it is an executable file; empty for documents and URLs.
// A bare name is looked for in the working folder first, then on PATH.
std::string ExecutableOf(const std::string& file) {
  if (file.empty()) return {};
  if (file.find('/') == std::string::npos) {
    struct stat st;
    if (::stat(file.c_str(), &st) == 0) return FindProgram("./" + file);
  }
  return FindProgram(file);
}

}  // namespace

int WaitForChild(Engine& e, pid_t pid, int64_t limitMs) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  int64_t step = 1;  // short programs end within a few milliseconds; longer waits poll less
  while (true) {
    ChildState st = PollChild(pid);
    if (st.ended) return st.exitCode;
    if (StopOrExit(e)) {
      // A program the script waits for to the end is part of the run and ends with it.
      if (limitMs < 0) {
        EndProgramGroup(pid, kEndGraceMs);
        return kStillActive;
      }
      break;
    }
    int64_t waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (limitMs >= 0 && waited >= limitMs) break;
    int64_t turn = limitMs >= 0 ? std::min(step, limitMs - waited) : step;
    e.VRWait(turn);
    step = std::min<int64_t>(step * 2, 20);
  }
  ForgetChild(pid);
  return kStillActive;
}

StartResult WinExecAndWait32V2(Engine& e, std::string_view commandLine, StartWait wait) {
  StartResult r;
  SpawnResult s = SpawnProgram(SplitCommandLine(commandLine),
                               wait == StartWait::ForEnd ? ChildLife::EndsWithEngine : ChildLife::Independent);
  if (!s.ok()) {
    r.error = s.error;
    return r;
  }
  int64_t limit = 0;
  if (wait == StartWait::ForInput) {
    if (e.desktop().Available())
      windows::WaitForProcessWindow(e, s.pid, kFirstWindowLimitMs);
    else
      limit = kReadyForInputSettleMs;
  }
  if (wait == StartWait::ForEnd) limit = -1;
  r.started = true;
  r.exitCode = WaitForChild(e, s.pid, limit);
  return r;
}

ShellExecResult DoShellExec(Engine& e, const std::string& file, const std::string& parameters,
                            Elevation elevate, bool wait) {
  ShellExecResult r;
  std::vector<std::string> argv;
  std::string program = ExecutableOf(file);
  if (elevate == Elevation::Yes) {
    std::string pkexec = FindProgram("pkexec");
    if (pkexec.empty()) {
      r.ok = false;
      r.failure = "elevation is not available: pkexec was not found on PATH";
      return r;
    }
    argv.push_back(pkexec);
    // pkexec wants the program's full path.
    std::error_code ec;
    argv.push_back(program.empty() ? file : std::filesystem::absolute(program, ec).string());
    for (std::string& a : SplitArguments(parameters)) argv.push_back(std::move(a));
  } else if (!program.empty()) {
    argv.push_back(program);
    for (std::string& a : SplitArguments(parameters)) argv.push_back(std::move(a));
  } else {
    std::string opener = FindProgram("xdg-open");
    if (opener.empty()) {
      r.ok = false;
      r.failure = "xdg-open was not found on PATH";
      return r;
    }
    argv = {opener, file};
  }
  SpawnResult s = SpawnProgram(argv, wait ? ChildLife::EndsWithEngine : ChildLife::Independent);
  if (!s.ok()) {
    r.ok = false;
    r.failure = ErrnoText(s.error);
    return r;
  }
  r.exitCode = WaitForChild(e, s.pid, wait ? -1 : 0);
  return r;
}

}  // namespace tw
