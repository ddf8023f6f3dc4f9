// Override-redirect windows showing known pictures, for the screen tests.
#include "desktop/picture_windows.h"

#include <cstring>

namespace tw::testing {

// Keeps one X connection and a list that pairs each shown window with the pixmap serving as its
// background. Show creates both and records the pair, Repaint swaps the pixmap under the same
// window, and Close and the destructor release what is left. Show, Repaint and Close finish their
// drawing with XSync, so a test can look at the screen as soon as they return. Only the destructor
// tests for a missing display, so connected() must be true before a window is shown.
PictureWindows::PictureWindows() { m_display = XOpenDisplay(nullptr); }

PictureWindows::~PictureWindows() {
  if (!m_display) return;
  for (auto& [window, pixmap] : m_windows) {
    XDestroyWindow(m_display, window);
    XFreePixmap(m_display, pixmap);
  }
  XCloseDisplay(m_display);
}

Pixmap PictureWindows::MakePixmap(const platform::Image& picture) {
  int screen = DefaultScreen(m_display);
  Pixmap pixmap = XCreatePixmap(m_display, RootWindow(m_display, screen), unsigned(picture.width),
                                unsigned(picture.height), unsigned(DefaultDepth(m_display, screen)));
  // The server's 24-bit TrueColor order is 0x00RRGGBB words, as the picture holds them.
  std::vector<uint32_t> copy(picture.pixels);
  XImage* image = XCreateImage(m_display, DefaultVisual(m_display, screen), unsigned(DefaultDepth(m_display, screen)),
                               ZPixmap, 0, reinterpret_cast<char*>(copy.data()), unsigned(picture.width),
                               unsigned(picture.height), 32, picture.width * 4);
  GC gc = XCreateGC(m_display, pixmap, 0, nullptr);
  XPutImage(m_display, pixmap, gc, image, 0, 0, 0, 0, unsigned(picture.width), unsigned(picture.height));
  XFreeGC(m_display, gc);
  // The pixels belong to the vector, and XDestroyImage would call free on them; with the pointer
  // cleared it releases only the XImage structure.
  image->data = nullptr;
  XDestroyImage(image);
  return pixmap;
}

Window PictureWindows::Show(int x, int y, const platform::Image& picture) {
  int screen = DefaultScreen(m_display);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  Window window = XCreateWindow(m_display, RootWindow(m_display, screen), x, y, unsigned(picture.width),
                                unsigned(picture.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect, &attributes);
  Pixmap pixmap = MakePixmap(picture);
  XSetWindowBackgroundPixmap(m_display, window, pixmap);
  XMapRaised(m_display, window);
  XSync(m_display, False);
  m_windows.emplace_back(window, pixmap);
  return window;
}

void PictureWindows::Repaint(Window window, const platform::Image& picture) {
  for (auto& [w, pixmap] : m_windows)
    if (w == window) {
      // The server keeps the old pixmap's storage while it is still the window's background, so
      // the id can be given up before the replacement is set.
      XFreePixmap(m_display, pixmap);
      pixmap = MakePixmap(picture);
      XSetWindowBackgroundPixmap(m_display, window, pixmap);
      // A new background is not drawn by itself; clearing the window paints it.
      XClearWindow(m_display, window);
      XSync(m_display, False);
    }
}

void PictureWindows::Close(Window window) {
  for (size_t i = 0; i < m_windows.size(); ++i)
    if (m_windows[i].first == window) {
      XDestroyWindow(m_display, window);
      XFreePixmap(m_display, m_windows[i].second);
      // Dropping the pair keeps the destructor from destroying the same window and pixmap again.
      m_windows.erase(m_windows.begin() + long(i));
      XSync(m_display, False);
      return;
    }
}

}  // namespace tw::testing
