// Starting programs with posix_spawn and reaping them.
#include "commands/processes/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace tw {

namespace {

// Children handed over by ForgetChild. Only the main thread starts programs.
std::vector<pid_t>& ForgottenChildren() {
  static std::vector<pid_t> children;
  return children;
}

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The start of a program tied to the engine: what posix_spawn does for the others, plus a
// parent-death signal, which only the child itself can ask for. Between fork and exec only
// async-signal-safe calls; the program's path is found before the fork.
SpawnResult ForkTiedProgram(const std::string& path, const std::vector<char*>& args) {
  SpawnResult result;
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    result.error = errno;
    return result;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    result.error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return result;
  }
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);  // the engine is gone already
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int in = ::open("/dev/null", O_RDONLY);
    if (in >= 0 && in != STDIN_FILENO) {
      ::dup2(in, STDIN_FILENO);
      ::close(in);
    }
    ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(path.c_str(), args.data(), environ);
    const int err = errno;
    (void)!::write(report[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(report[1]);
  int err = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof err)) {  // exec failed: the child ends at once
    ::waitpid(pid, nullptr, 0);
    result.error = err;
    return result;
  }
  result.pid = pid;
  return result;
}

}  // namespace

SpawnResult SpawnProgram(const std::vector<std::string>& argv, ChildLife life) {
  ReapForgottenChildren();
  SpawnResult result;
  if (argv.empty() || argv[0].empty()) {
    result.error = ENOENT;
    return result;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  if (life == ChildLife::EndsWithEngine) {
    const std::string path = FindProgram(argv[0]);
    if (path.empty()) {
      const bool there = argv[0].find('/') != std::string::npos && ::access(argv[0].c_str(), F_OK) == 0;
      result.error = there ? EACCES : ENOENT;
      return result;
    }
    return ForkTiedProgram(path, args);
  }

  SpawnSetup s;
  posix_spawn_file_actions_addopen(&s.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&s.actions, STDERR_FILENO + 1);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&s.attr, &all);
  posix_spawnattr_setsigmask(&s.attr, &none);
  posix_spawnattr_setpgroup(&s.attr, 0);
  posix_spawnattr_setflags(&s.attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &s.actions, &s.attr, args.data(), environ);
  if (rc != 0) {
    result.error = rc;
    return result;
  }
  result.pid = pid;
  return result;
}

ChildState PollChild(pid_t pid) {
  ChildState st;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return st;
  st.ended = true;
  if (r < 0) {
    st.exitCode = -1;  // not our child, or already reaped
  } else if (WIFEXITED(status)) {
    st.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    st.exitCode = 128 + WTERMSIG(status);
  }
  return st;
}

void EndProgramGroup(pid_t pid, int graceMs) {
  if (pid <= 0) return;
  ::kill(-pid, SIGTERM);
  ::kill(pid, SIGTERM);  // in case it left its group
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (PollChild(pid).ended) {
      ::kill(-pid, SIGKILL);  // what it started and left behind in its group
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void ForgetChild(pid_t pid) {
  if (pid > 0) ForgottenChildren().push_back(pid);
}

void ReapForgottenChildren() {
  std::vector<pid_t>& children = ForgottenChildren();
  std::erase_if(children, [](pid_t pid) { return PollChild(pid).ended; });
}

std::string FindProgram(std::string_view program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string_view::npos) {
    std::string path(program);
    return IsExecutableFile(path) ? path : std::string();
  }
  const char* env = std::getenv("PATH");
  std::string_view dirs = env ? env : "/bin:/usr/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    if (colon == std::string_view::npos) colon = dirs.size();
    std::string dir(dirs.substr(start, colon - start));
    if (dir.empty()) dir = ".";  // an empty PATH entry names the current folder
    std::string candidate = dir + "/" + std::string(program);
    if (IsExecutableFile(candidate)) return candidate;
    start = colon + 1;
  }
  return {};
}

}  // namespace tw
