// The engine's end of the Calc helper: starting it, one request and answer at a time, ending it.
#include "commands/spreadsheet/calc_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "commands/spreadsheet/calc_protocol.h"
#include "interp/engine.h"

namespace tw::spreadsheet {

namespace {

constexpr const char* kPython = "/usr/bin/python3";  // Debian's Python, which sees the UNO bridge
constexpr const char* kHelperName = "tarnwick-calc-helper";

bool StopOrExit(Engine& e) { return e.StopRequested() || (e.HasRun() && e.run0().Terminated); }

// Waits up to `ms` for the child to end; true when it has been reaped.
bool Reap(pid_t pid, int ms, int* status = nullptr) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int st = 0;
    const pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) {
      if (status) *status = st;
      return true;
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

std::string CalcHelper::HelperPath(const Engine& e) {
  // A script packaged into an executable of its own runs far from the engine's folder; the
  // installed helper serves it then.
  const std::string besideEngine = e.EngineDir() + "/" + kHelperName;
  if (access(besideEngine.c_str(), R_OK) == 0) return besideEngine;
  for (const char* dir : {"/usr/local/bin/", "/usr/bin/"}) {
    const std::string installed = std::string(dir) + kHelperName;
    if (access(installed.c_str(), R_OK) == 0) return installed;
  }
  return besideEngine;
}

std::string CalcHelper::Start(const Engine& e) {
  const std::string helper = HelperPath(e);
  if (access(helper.c_str(), R_OK) != 0) return "the Calc helper is missing: " + helper;
  if (access(kPython, X_OK) != 0) return std::string("the Calc helper needs ") + kPython;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    return std::string("cannot start the Calc helper: ") + std::strerror(errno);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return std::string("cannot start the Calc helper: ") + std::strerror(errno);
  }
  if (pid == 0) {
    // The helper ends with the engine, however the engine ends, and takes Calc with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    dup2(fds[1], 0);
    dup2(fds[1], 1);
    execl(kPython, kPython, helper.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  m_socket = fds[0];
  m_pid = pid;
  m_buffer.clear();
  return {};
}

void CalcHelper::Stop() {
  if (m_pid <= 0) return;
  if (m_socket >= 0) {
    static const char kQuit[] = "quit\n";
    (void)!send(m_socket, kQuit, sizeof kQuit - 1, MSG_NOSIGNAL);
    shutdown(m_socket, SHUT_WR);
  }
  // Calc closes its workbooks and ends within a few seconds; signals follow when it does not.
  if (!Reap(m_pid, 20000)) {
    kill(m_pid, SIGTERM);
    if (!Reap(m_pid, 5000)) {
      kill(m_pid, SIGKILL);
      Reap(m_pid, 5000);
    }
  }
  if (m_socket >= 0) close(m_socket);
  m_socket = -1;
  m_pid = -1;
  m_buffer.clear();
}

bool CalcHelper::ReadLine(Engine& e, std::string& line, std::string& error) {
  auto lastPump = std::chrono::steady_clock::now();
  for (;;) {
    const size_t nl = m_buffer.find('\n');
    if (nl != std::string::npos) {
      line = m_buffer.substr(0, nl);
      m_buffer.erase(0, nl + 1);
      return true;
    }
    pollfd p{m_socket, POLLIN, 0};
    const int ready = poll(&p, 1, 20);
    if (ready > 0) {
      char buf[65536];
      const ssize_t n = recv(m_socket, buf, sizeof buf, 0);
      if (n > 0) {
        m_buffer.append(buf, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      int status = 0;
      const pid_t pid = m_pid;
      m_pid = -1;
      Reap(pid, 5000, &status);
      close(m_socket);
      m_socket = -1;
      error = WIFEXITED(status) ? "the Calc helper ended (exit status " + std::to_string(WEXITSTATUS(status)) + ")"
                                : "the Calc helper ended";
      return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPump >= std::chrono::milliseconds(20)) {
      lastPump = now;
      e.ProcessMessages();
    }
    if (StopOrExit(e)) {
      error = "stopped";
      Stop();
      return false;
    }
  }
}

CalcAnswer CalcHelper::Request(Engine& e, const std::vector<std::string>& fields) {
  CalcAnswer answer;
  // An event handler run by the pump while this request waits must not interleave its own.
  if (m_busy) {
    answer.error = "Calc is busy with another request";
    return answer;
  }
  struct Busy {
    bool& b;
    ~Busy() { b = false; }
  } busy{m_busy = true};
  if (m_pid <= 0) {
    answer.error = Start(e);
    if (!answer.error.empty()) return answer;
  }
  const std::string line = JoinLine(fields);
  size_t sent = 0;
  while (sent < line.size()) {
    const ssize_t n = send(m_socket, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      answer.error = "the Calc helper does not listen";
      Stop();
      return answer;
    }
    sent += static_cast<size_t>(n);
  }
  std::string reply;
  if (!ReadLine(e, reply, answer.error)) return answer;
  std::vector<std::string> parts = SplitLine(reply);
  if (parts[0] == "OK") {
    answer.ok = true;
    answer.fields.assign(parts.begin() + 1, parts.end());
  } else {
    answer.error = parts.size() > 1 ? parts[1] : "the Calc helper gave no reason";
  }
  return answer;
}

}  // namespace tw::spreadsheet
