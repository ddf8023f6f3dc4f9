// Measures the X11 windows and session parts: a title search over many windows, the time from
// a window's map to a wait noticing it, and the CPU used while blocked waiting for events.
//   windows_bench search N         N windows, then the engine's search and xdotool's; prints
//                                  "key value" lines
//   windows_bench latency ROUNDS   map-to-notice latency in microseconds
//   windows_bench idle SECONDS     CPU percentage while waiting
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_xlib.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A child process with `count` mapped windows titled "<prefix> <i>"; it writes the monotonic
// time after the map requests went out to `timeFd`, then sleeps until killed.
pid_t StartWindows(const std::string& prefix, int count, int timeFd) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  Display* d = XOpenDisplay(nullptr);
  if (!d) _exit(2);
  Atom netName = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
  std::vector<Window> windows;
  for (int i = 0; i < count; ++i) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), i % 50 * 10, i % 40 * 10, 200, 100, 0, 0, 0xffffff);
    std::string title = prefix + " " + std::to_string(i);
    XStoreName(d, w, title.c_str());
    XChangeProperty(d, w, netName, utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    windows.push_back(w);
  }
  XSync(d, False);
  for (Window w : windows) XMapWindow(d, w);
  XFlush(d);
  double t = Now();
  if (timeFd >= 0 && write(timeFd, &t, sizeof t) != sizeof t) _exit(3);
  for (;;) pause();
}

void End(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

std::unique_ptr<tw::platform::Desktop> Open() {
  std::string error;
  auto desktop = tw::platform::x11::OpenX11Desktop(nullptr, error);
  if (!desktop) {
    std::fprintf(stderr, "windows_bench: %s\n", error.c_str());
    std::exit(2);
  }
  return desktop;
}

// The search a window command makes: the list, then the first title equal to `title`.
bool Search(tw::platform::Desktop& desktop, const std::string& title) {
  desktop.session().Pump();
  auto list = desktop.windows().TopLevel();
  for (const auto& w : list.value)
    if (w.title == title) return true;
  return false;
}

size_t CountWithPrefix(tw::platform::Desktop& desktop, const std::string& prefix) {
  desktop.session().Pump();
  size_t n = 0;
  for (const auto& w : desktop.windows().TopLevel().value) n += w.title.rfind(prefix, 0) == 0;
  return n;
}

int SearchBench(int count) {
  pid_t child = StartWindows("Bench window", count, -1);
  auto desktop = Open();
  // Until the window manager lists them all.
  double deadline = Now() + 30;
  while (CountWithPrefix(*desktop, "Bench window") < static_cast<size_t>(count) && Now() < deadline)
    desktop->session().WaitForEvents(100);
  std::string target = "Bench window " + std::to_string(count * 2 / 3);
  // Cold: a new connection with an empty cache, as at the start of a run.
  double t0 = Now();
  auto fresh = Open();
  bool found = Search(*fresh, target);
  double cold = Now() - t0;
  const int rounds = 2000;
  t0 = Now();
  for (int i = 0; i < rounds; ++i) found = Search(*desktop, target) && found;
  double warm = (Now() - t0) / rounds;
  // The same search by xdotool, a process per search as a shell script makes it: best of 5.
  std::string command = "xdotool search --name '^" + target + "$' > /dev/null";
  double xdotool = 1e9;
  for (int i = 0; i < 5; ++i) {
    t0 = Now();
    if (std::system(command.c_str()) != 0) found = false;
    xdotool = std::min(xdotool, Now() - t0);
  }
  std::printf("windows %d\nfound %d\ncold_search_s %.6f\nwarm_search_s %.8f\nxdotool_s %.6f\n", count,
              found ? 1 : 0, cold, warm, xdotool);
  End(child);
  return found ? 0 : 1;
}

int LatencyBench(int rounds) {
  auto desktop = Open();
  std::vector<double> latencies;
  for (int r = 0; r < rounds; ++r) {
    std::string prefix = "Latency " + std::to_string(r);
    int fds[2];
    if (pipe(fds) != 0) return 2;
    desktop->session().Pump();
    pid_t child = StartWindows(prefix, 1, fds[1]);
    close(fds[1]);
    double found = 0;
    while (found == 0) {
      desktop->session().WaitForEvents(1000);
      if (Search(*desktop, prefix + " 0")) found = Now();
    }
    double mapped = 0;
    if (read(fds[0], &mapped, sizeof mapped) != sizeof mapped) return 2;
    close(fds[0]);
    latencies.push_back(found - mapped);
    End(child);
  }
  std::sort(latencies.begin(), latencies.end());
  std::printf("rounds %d\nmedian_us %.0f\nmax_us %.0f\n", rounds, latencies[latencies.size() / 2] * 1e6,
              latencies.back() * 1e6);
  return 0;
}

int IdleBench(double seconds) {
  auto desktop = Open();
  Search(*desktop, "no such window");
  rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  double start = Now(), end = start + seconds;
  // What a window wait does: block on events, search again only when something changed.
  uint64_t seen = desktop->session().ChangeCount();
  while (Now() < end) {
    desktop->session().WaitForEvents(static_cast<int>((end - Now()) * 1000) + 1);
    desktop->session().Pump();
    if (desktop->session().ChangeCount() != seen) {
      seen = desktop->session().ChangeCount();
      Search(*desktop, "no such window");
    }
  }
  getrusage(RUSAGE_SELF, &after);
  auto cpu = [](const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  double wall = Now() - start;
  std::printf("wall_s %.2f\ncpu_s %.4f\ncpu_percent %.3f\n", wall, cpu(after) - cpu(before),
              100 * (cpu(after) - cpu(before)) / wall);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  double n = argc > 2 ? std::atof(argv[2]) : 0;
  if (mode == "search") return SearchBench(n > 0 ? static_cast<int>(n) : 200);
  if (mode == "latency") return LatencyBench(n > 0 ? static_cast<int>(n) : 20);
  if (mode == "idle") return IdleBench(n > 0 ? n : 10);
  std::fprintf(stderr, "usage: windows_bench search N | latency ROUNDS | idle SECONDS\n");
  return 2;
}
