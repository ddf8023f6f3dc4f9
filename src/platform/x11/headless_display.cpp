// A private virtual X server (Xvfb) with a window manager (openbox), started and ended by PID.
#include "platform/x11/headless_display.h"

#include "platform/x11/x11_xlib.h"
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace tw::platform::x11 {

namespace {

constexpr int kStartTimeoutMs = 10000;

// The private desktop's window manager settings: what a person's desktop does with the mouse
// (a click focuses and raises the window under it, title bars move and maximise windows) and
// no key bindings, so that no key a script sends is taken by the window manager. Without a
// readable configuration openbox opens a window about the fault, which then holds the focus.
constexpr char kOpenboxConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <mouse>
    <dragThreshold>1</dragThreshold>
    <doubleClickTime>500</doubleClickTime>
    <context name="Frame">
      <mousebind button="A-Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="A-Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
      <mousebind button="Left" action="DoubleClick"><action name="ToggleMaximize"/></mousebind>
    </context>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

bool WriteFile(const std::string& path, const char* text) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t length = std::strlen(text);
  bool ok = write(fd, text, length) == static_cast<ssize_t>(length);
  close(fd);
  return ok;
}

// Removes a scratch folder and what programs left in it.
void RemoveTree(const std::string& dir) {
  nftw(
      dir.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string paths = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= paths.size()) {
    size_t end = paths.find(':', start);
    if (end == std::string::npos) end = paths.size();
    std::string dir = paths.substr(start, end - start);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Starts `argv` in its own process group (Ctrl+C at the terminal is the engine's to handle),
// with its output in `logPath`; it gets SIGTERM should the engine die without ending it.
// `keepFd` stays open in the child (Xvfb writes its display number there).
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, const std::string& logPath,
            int keepFd) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The child's environment is built here: between fork and exec only plain system calls.
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    for (const std::string& x : extraEnv)
      if (std::strncmp(*e, x.c_str(), x.find('=') + 1) == 0) replaced = true;
    if (!replaced) env.push_back(*e);
  }
  for (const std::string& x : extraEnv) env.push_back(const_cast<char*>(x.c_str()));
  env.push_back(nullptr);
  int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    if (devNull >= 0) dup2(devNull, 0);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
    execvpe(args[0], args.data(), env.data());
    _exit(127);
  }
  if (log >= 0) close(log);
  if (devNull >= 0) close(devNull);
  return pid;
}

bool Alive(pid_t pid) {
  int status = 0;
  pid_t r = waitpid(pid, &status, WNOHANG);
  return r == 0 || (r < 0 && errno == ECHILD && kill(pid, 0) == 0);
}

// Ends a process this object started: SIGTERM, then SIGKILL after a second.
void End(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && kill(pid, 0) != 0)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

std::string Tail(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return {};
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  if (text.size() > 600) text = "..." + text.substr(text.size() - 600);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

bool HasWindowManager(Display* d) {
  Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                  &after, &data) == Success &&
               data && count == 1;
  if (data) XFree(data);
  return found;
}

class XvfbDisplay final : public HeadlessDisplay {
 public:
  ~XvfbDisplay() override {
    End(m_wmPid);
    End(m_serverPid);
    if (m_displaySet) {
      if (m_hadDisplay) setenv("DISPLAY", m_oldDisplay.c_str(), 1);
      else unsetenv("DISPLAY");
    }
    if (m_runtimeSet) unsetenv("XDG_RUNTIME_DIR");
    if (!m_dir.empty()) RemoveTree(m_dir);
  }
  const std::string& name() const override { return m_name; }

  bool Start(std::string& error) {
    for (auto [program, package] : {std::pair{"Xvfb", "xvfb"}, std::pair{"openbox", "openbox"}})
      if (!OnPath(program)) {
        error = std::string(program) + " is not installed (Debian package: " + package + ")";
        return false;
      }
    char dirTemplate[] = "/tmp/tw-headless.XXXXXX";
    if (!mkdtemp(dirTemplate)) {
      error = std::string("cannot make a scratch folder: ") + std::strerror(errno);
      return false;
    }
    m_dir = dirTemplate;
    // Desktop programs (Qt's among them) want a private runtime folder and complain without one.
    if (!std::getenv("XDG_RUNTIME_DIR")) {
      std::string runtime = m_dir + "/runtime";
      if (mkdir(runtime.c_str(), 0700) == 0) {
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        m_runtimeSet = true;
      }
    }
    return StartServer(error) && StartWindowManager(error);
  }

 private:
  // Xvfb picks a free display number itself and writes it to a pipe once it accepts clients.
  bool StartServer(std::string& error) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      error = std::string("cannot make a pipe: ") + std::strerror(errno);
      return false;
    }
    m_serverPid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
                        {}, m_dir + "/xvfb.log", fds[1]);
    close(fds[1]);
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (number.find('\n') == std::string::npos) {
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      pollfd p{fds[0], POLLIN, 0};
      if (left <= 0 || poll(&p, 1, left) <= 0) break;
      char c[16];
      ssize_t n = read(fds[0], c, sizeof c);
      if (n <= 0) break;
      number.append(c, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (m_serverPid <= 0 || number.find('\n') == std::string::npos) {
      error = "Xvfb did not start";
      std::string log = Tail(m_dir + "/xvfb.log");
      if (!log.empty()) error += ": " + log;
      return false;
    }
    number.resize(number.find('\n'));
    m_name = ":" + number;
    const char* old = std::getenv("DISPLAY");
    m_hadDisplay = old != nullptr;
    if (old) m_oldDisplay = old;
    // Programs the script starts find the private server too.
    setenv("DISPLAY", m_name.c_str(), 1);
    m_displaySet = true;
    return true;
  }

  bool StartWindowManager(std::string& error) {
    // Without an empty compose file openbox spends a lot of CPU on every keymap change, which
    // typing through borrowed keycodes causes all the time.
    std::string compose = m_dir + "/compose";
    std::string config = m_dir + "/rc.xml";
    if (!WriteFile(compose, "") || !WriteFile(config, kOpenboxConfig)) {
      error = std::string("cannot write the window manager's settings: ") + std::strerror(errno);
      return false;
    }
    m_wmPid = Spawn({"openbox", "--config-file", config}, {"XCOMPOSEFILE=" + compose, "DISPLAY=" + m_name},
                    m_dir + "/openbox.log", -1);
    Display* d = XOpenDisplay(m_name.c_str());
    if (!d) {
      error = "cannot connect to the private X server " + m_name;
      return false;
    }
    bool ready = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (HasWindowManager(d)) {
        ready = true;
        break;
      }
      if (!Alive(m_wmPid)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(d);
    if (!ready) {
      error = "openbox did not start";
      std::string log = Tail(m_dir + "/openbox.log");
      if (!log.empty()) error += ": " + log;
    }
    return ready;
  }

  std::string m_dir, m_name, m_oldDisplay;
  bool m_hadDisplay = false, m_displaySet = false, m_runtimeSet = false;
  pid_t m_serverPid = -1, m_wmPid = -1;
};

}  // namespace

std::unique_ptr<HeadlessDisplay> StartHeadlessDisplay(std::string& error) {
  auto display = std::make_unique<XvfbDisplay>();
  if (!display->Start(error)) return nullptr;
  return display;
}

}  // namespace tw::platform::x11
