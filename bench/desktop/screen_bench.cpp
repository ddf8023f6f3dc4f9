// Screen benchmark program (bench/screen_vs_opencv.sh runs it on a private X server):
//   screen_bench search DIR   writes DIR/screen.png and needles, times the image search on them
//                             (exact and with tolerance, every pixel compared) and writes the
//                             places found to DIR/ours-*.txt
//   screen_bench capture      a full-screen capture against a bare XShmGetImage copy
//   screen_bench wait         latency from another client's drawing to a watch noticing it, and
//                             the CPU of a process waiting on a watch while nothing draws
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "commands/screen/image_files.h"
#include "commands/screen/image_search.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_screen.h"

using namespace tw;
using Clock = std::chrono::steady_clock;

namespace {

// Wall times come from the steady clock and are turned into milliseconds here. The search mode
// runs on a generated picture, while the capture and wait modes each open a connection and put the
// engine's screen object on it. Search and capture keep the fastest of several rounds, so a delay
// in one round does not count; wait reports the mean and the worst. The function chosen by the
// first argument supplies the exit status.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A desktop-like picture: panels of flat colour, rows of small "text" marks, a noisy photo area.
platform::Image FakeScreen() {
  // The fixed seed gives the same picture on each run, so times and places found can be compared
  // between runs. Adding, removing or reordering draws changes everything painted after them.
  std::mt19937 random(42);
  platform::Image s(1920, 1080, 0xF0F0F0);
  for (int panel = 0; panel < 40; ++panel) {
    int x = int(random() % 1800), y = int(random() % 1000), w = 50 + int(random() % 400), h = 20 + int(random() % 300);
    uint32_t c = random() & 0xFFFFFF;
    // Panels may run past the right or bottom edge, so both loops are clipped: x = 1700 with w =
    // 400 stops at 1920.
    for (int v = y; v < std::min(1080, y + h); ++v)
      for (int u = x; u < std::min(1920, x + w); ++u) s.Row(v)[u] = c;
  }
  for (int line = 0; line < 200; ++line) {
    // These ranges keep the marks inside without clipping: the lowest row is 1069 + 8 = 1077, and
    // the rightmost column is 1499 + 299 = 1798.
    int y = int(random() % 1070), x = int(random() % 1500);
    for (int k = 0; k < 300; ++k)
      if (random() % 3 == 0) s.Row(y + int(random() % 9))[x + k] = 0x101010;
  }
  // The noise is painted last so that no panel or text mark covers it; the search needle is cut
  // from this area.
  for (int v = 700; v < 1000; ++v)
    for (int u = 1300; u < 1800; ++u) s.Row(v)[u] = random() & 0xFFFFFF;
  return s;
}

// Copies a w by h block whose top left corner is (x, y). Nothing is clipped, so the block must lie
// wholly inside the source.
platform::Image Cut(const platform::Image& s, int x, int y, int w, int h) {
  platform::Image n(w, h);
  for (int v = 0; v < h; ++v)
    for (int u = 0; u < w; ++u) n.Row(v)[u] = s.At(x + u, y + v);
  return n;
}

int Search(const std::string& dir) {
  platform::Image screen = FakeScreen();
  std::string error;
  if (!screen::SaveImageFile(dir + "/screen.png", screen::ImageFormat::Png, screen, error)) return 1;
  struct Case {
    const char* name;
    platform::Image needle;
    int tolerance;
  };
  // Columns 1400 to 1447 and rows 800 to 831 lie inside the noise, which spans columns 1300 to
  // 1799 and rows 700 to 999.
  platform::Image button = Cut(screen, 1400, 800, 48, 32);  // from the noisy area: unique
  platform::Image plain = Cut(screen, 100, 100, 40, 24);    // may sit on flat colour: many places
  // The first two cases share one needle, so the difference between their times is the cost of the
  // tolerance.
  Case cases[] = {{"exact", button, 0}, {"tolerance", button, 16}, {"flat", plain, 0}};
  for (Case& c : cases) {
    if (!screen::SaveImageFile(dir + "/needle-" + c.name + ".png", screen::ImageFormat::Png, c.needle, error)) return 1;
    std::vector<platform::Point> hits;
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
      auto start = Clock::now();
      // Each round replaces the list, so the file written below holds the places from the last
      // round. Writing it stays outside the timed part.
      hits = screen::FindImage(screen, c.needle, c.tolerance, screen::kCompareAllPixels);
      best = std::min(best, Ms(Clock::now() - start));
    }
    std::ofstream out(dir + "/ours-" + c.name + ".txt");
    for (const platform::Point& p : hits) out << p.x << "," << p.y << "\n";
    std::printf("%s %d %.3f\n", c.name, c.tolerance, best);
  }
  return 0;
}

int Capture() {
  std::string error;
  auto connection = platform::x11::Connection::Open(nullptr, error);
  if (!connection) return 1;
  auto screen = platform::x11::MakeScreen(*connection);
  platform::Image image;
  platform::Rect all = screen->Bounds().value;
  (void)screen->Capture(all, image);
  double ours = 1e9, bare = 1e9;
  for (int round = 0; round < 20; ++round) {
    auto start = Clock::now();
    (void)screen->Capture(all, image);
    ours = std::min(ours, Ms(Clock::now() - start));
  }
  Display* d = connection->display();
  XShmSegmentInfo shm{};
  XImage* x = XShmCreateImage(d, DefaultVisual(d, 0), unsigned(DefaultDepth(d, 0)), ZPixmap, nullptr, &shm,
                              unsigned(all.width()), unsigned(all.height()));
  // The size comes from the created image, because bytes_per_line includes any padding at the end
  // of a row.
  shm.shmid = shmget(IPC_PRIVATE, size_t(x->bytes_per_line) * size_t(x->height), IPC_CREAT | 0600);
  shm.shmaddr = x->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  XShmAttach(d, &shm);
  // The server must have attached the segment before it is marked for removal below; the sync
  // waits until the attach request has been processed.
  XSync(d, False);
  // Marked now, the segment disappears once both sides have detached, even if the program ends
  // early.
  shmctl(shm.shmid, IPC_RMID, nullptr);
  for (int round = 0; round < 20; ++round) {
    auto start = Clock::now();
    // This call waits for the server's reply, so the measured time covers the whole copy.
    XShmGetImage(d, connection->root(), x, 0, 0, AllPlanes);
    bare = std::min(bare, Ms(Clock::now() - start));
  }
  XShmDetach(d, &shm);
  shmdt(shm.shmaddr);
  // The pointer refers to the segment just detached, so it is cleared before the image structure
  // is destroyed.
  x->data = nullptr;
  XDestroyImage(x);
  std::printf("capture %.3f bare %.3f ratio %.2f\n", ours, bare, ours / bare);
  return 0;
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // User and system time are added, since waiting on a socket spends much of its time in the
  // kernel.
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int Wait() {
  std::string error;
  auto connection = platform::x11::Connection::Open(nullptr, error);
  // Drawing goes through a second connection, so the watch sees it as another client's work.
  Display* painter = XOpenDisplay(nullptr);
  if (!connection || !painter) return 1;
  auto screen = platform::x11::MakeScreen(*connection);
  Window w = XCreateSimpleWindow(painter, DefaultRootWindow(painter), 100, 100, 50, 50, 0, 0, 0x808080);
  XSetWindowAttributes a{};
  // Set before mapping, this keeps a window manager from moving or framing the window, which must
  // stay at the watched position.
  a.override_redirect = True;
  XChangeWindowAttributes(painter, w, CWOverrideRedirect, &a);
  XMapRaised(painter, w);
  XSync(painter, False);
  // The last two numbers are the right and bottom edges, so this covers exactly the 50 by 50
  // window at (100, 100).
  platform::ScreenWatch watch = screen->Watch({100, 100, 150, 150}).value;
  GC gc = XCreateGC(painter, w, 0, nullptr);
  double worst = 0, total = 0;
  const int rounds = 50;
  for (int i = 0; i < rounds; ++i) {
    // Events left from the previous round are handled before the count is read, so they are less
    // likely to pass for this round's drawing.
    connection->Pump();
    uint64_t before = screen->Changes(watch);
    // The colour alternates so that each fill really changes the pixels.
    XSetForeground(painter, gc, (i % 2) ? 0xFF0000 : 0x00FF00);
    auto start = Clock::now();
    XFillRectangle(painter, w, gc, 0, 0, 50, 50);
    // Without the flush the fill could stay in the painter's buffer while the loop below waits for
    // it.
    XFlush(painter);
    while (screen->Changes(watch) == before) {
      connection->WaitForEvents(100);
      connection->Pump();
    }
    double ms = Ms(Clock::now() - start);
    worst = std::max(worst, ms);
    total += ms;
  }
  // Idle: waiting on the watch while nothing draws, as the screen waits do.
  double cpu0 = CpuSeconds();
  auto start = Clock::now();
  while (Clock::now() - start < std::chrono::seconds(5)) {
    connection->WaitForEvents(100);
    connection->Pump();
    (void)screen->Changes(watch);
  }
  // CPU seconds over the five second wait, as a percentage: 0.01 s gives 0.2.
  double idle = (CpuSeconds() - cpu0) / 5 * 100;
  std::printf("notice mean %.3f ms worst %.3f ms; idle CPU %.3f%%\n", total / rounds, worst, idle);
  XCloseDisplay(painter);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string what = argc > 1 ? argv[1] : "";
  if (what == "search" && argc > 2) return Search(argv[2]);
  if (what == "capture") return Capture();
  if (what == "wait") return Wait();
  std::fputs("usage: screen_bench search DIR | capture | wait\n", stderr);
  return 2;
}
