// A small X client for the desktop tests: opens one top-level window per title given, prints
// their ids (one line each, in decimal) once they are mapped, and runs until a window is asked
// to close (prints "closed ID") or its standard input ends.
//   window_client [--children N] [--no-pid] [--transient] TITLE...
//   --children N   N child windows per window ("TITLE child K"), the first with a grandchild
//   --no-pid       no _NET_WM_PID (the process is then found through the server)
//   --transient    every window after the first is transient for the first
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void SetTitle(Display* d, Window w, const std::string& title) {
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  XChangeProperty(d, w, XA_WM_NAME, XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
}

}  // namespace

int main(int argc, char** argv) {
  int children = 0;
  bool setPid = true, transient = false;
  std::vector<std::string> titles;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--children" && i + 1 < argc) children = std::atoi(argv[++i]);
    else if (a == "--no-pid") setPid = false;
    else if (a == "--transient") transient = true;
    else titles.push_back(a);
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "window_client: no display\n");
    return 2;
  }
  Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  std::vector<Window> windows;
  for (size_t i = 0; i < titles.size(); ++i) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 40 + 20 * static_cast<int>(i), 40 + 20 * static_cast<int>(i),
                                   300, 200, 0, 0, 0xffffff);
    SetTitle(d, w, titles[i]);
    XClassHint hint{const_cast<char*>("window_client"), const_cast<char*>("TwTestClient")};
    XSetClassHint(d, w, &hint);
    XSetWMProtocols(d, w, &deleteWindow, 1);
    if (setPid) {
      long pid = getpid();
      XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&pid), 1);
    }
    if (transient && i > 0) XSetTransientForHint(d, w, windows[0]);
    XSelectInput(d, w, StructureNotifyMask);
    for (int k = 0; k < children; ++k) {
      Window c = XCreateSimpleWindow(d, w, 10, 10 + 30 * k, 100, 20, 0, 0, 0);
      XStoreName(d, c, (titles[i] + " child " + std::to_string(k + 1)).c_str());
      if (k == 0) {
        Window g = XCreateSimpleWindow(d, c, 1, 1, 10, 10, 0, 0, 0);
        XStoreName(d, g, (titles[i] + " grandchild").c_str());
        XMapWindow(d, g);
      }
      XMapWindow(d, c);
    }
    XMapWindow(d, w);
    windows.push_back(w);
  }
  // Ready once every window is mapped (the window manager has managed it).
  size_t mapped = 0;
  while (mapped < windows.size()) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == MapNotify) ++mapped;
  }
  for (Window w : windows) std::printf("%lu\n", w);
  std::fflush(stdout);
  for (;;) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == deleteWindow) {
        std::printf("closed %lu\n", e.xclient.window);
        std::fflush(stdout);
        XCloseDisplay(d);
        return 0;
      }
    }
    pollfd p[2] = {{ConnectionNumber(d), POLLIN, 0}, {0, POLLIN, 0}};
    poll(p, 2, -1);
    if (p[1].revents) {
      char c;
      if (read(0, &c, 1) <= 0) break;
    }
  }
  XCloseDisplay(d);
  return 0;
}
