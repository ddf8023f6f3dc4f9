// The screen part of the X11 backend.
#include "platform/x11/x11_screen.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>

namespace tw::platform::x11 {

namespace {

// One channel of a pixel value under `mask`, scaled to 8 bits.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
  // An empty mask has no lowest bit to shift down to, so the channel counts as 0.
  if (!mask) return 0;
  int shift = std::countr_zero(mask);
  int bits = std::popcount(mask);
  uint32_t v = static_cast<uint32_t>((pixel & mask) >> shift);
  // Narrow channels are stretched so that their maximum reaches 255: with 5 bits, 31 gives 255 and
  // 16 gives 131. Wider ones lose their low bits: with 10 bits, 1023 >> 2 is 255.
  return bits >= 8 ? v >> (bits - 8) : (v * 255) / ((1u << bits) - 1);
}

// Captures read the root window through one shared memory segment when the server can attach it,
// and through XGetImage otherwise. Watches share one damage object, whose events OnEvent turns
// into a change count per watched area.
class X11Screen final : public Screen {
 public:
  explicit X11Screen(Connection& connection) : m_c(connection), m_d(connection.display()) {
    ::Screen* s = ScreenOfDisplay(m_d, m_c.screen());
    m_width = WidthOfScreen(s);
    m_height = HeightOfScreen(s);
    m_visual = DefaultVisualOfScreen(s);
    m_depth = DefaultDepthOfScreen(s);
    m_handler = m_c.AddEventHandler([this](XEvent& e) { OnEvent(e); });
  }

  // The handler captures this, so it is removed before the state it uses is torn down.
  ~X11Screen() override {
    m_c.RemoveEventHandler(m_handler);
    if (m_damage) XDamageDestroy(m_d, m_damage);
    DetachShm();
  }

  Result<Rect> Bounds() override { return Result<Rect>::Of({0, 0, m_width, m_height}); }

  Result<Size> PrimarySize() override {
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(m_d, m_c.root(), True, &count);
    // The whole screen is the answer when no monitors are listed; otherwise the first monitor
    // stands in unless a primary one is found.
    Size size{m_width, m_height};
    if (monitors) {
      for (int i = 0; i < count; ++i)
        if (monitors[i].primary || i == 0) {
          size = {monitors[i].width, monitors[i].height};
          if (monitors[i].primary) break;
        }
      XRRFreeMonitors(monitors);
    }
    return Result<Size>::Of(size);
  }

  Status Capture(const Rect& area, Image& out) override {
    if (area.width() <= 0 || area.height() <= 0)
      return Status::Fail(Failure::SystemError, "cannot capture an empty area of the screen");
    // Only the part on the screen is requested, since the server refuses a rectangle that reaches
    // outside the root window.
    Rect inside = Intersect(area, {0, 0, m_width, m_height});
    bool whole = inside.left == area.left && inside.top == area.top && inside.right == area.right &&
                 inside.bottom == area.bottom;
    out.width = area.width();
    out.height = area.height();
    size_t count = size_t(out.width) * size_t(out.height);
    // A fully visible area is overwritten pixel by pixel, so clearing it first is needless.
    // Otherwise the part off the screen must read as 0, even when out held an earlier image.
    if (whole) out.pixels.resize(count);
    else out.pixels.assign(count, 0);
    if (inside.width() == 0 || inside.height() == 0) return Status::Ok();

    XImage* image = nullptr;
    bool shared = UseShm() && ShmGet(inside, image);
    if (!shared) {
      m_c.ClearError();
      image = XGetImage(m_d, m_c.root(), inside.left, inside.top, unsigned(inside.width()), unsigned(inside.height()),
                        AllPlanes, ZPixmap);
      if (!image) return Status::Fail(Failure::SystemError, "the X server did not return the screen's pixels");
    }
    // The offset keeps pixels in place after clipping: for an area starting at x = -10, screen
    // column 0 lands in output column 10.
    Convert(*image, out, inside.left - area.left, inside.top - area.top);
    if (shared) image->data = nullptr;  // the segment stays for the next capture
    XDestroyImage(image);
    return Status::Ok();
  }

  Result<int64_t> PixelColour(int x, int y) override {
    // Capture would report black here; -1 cannot be mistaken for a colour, as pixels are
    // 0x00RRGGBB.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return Result<int64_t>::Of(-1);
    Status s = Capture({x, y, x + 1, y + 1}, m_pixel);
    if (!s.ok()) return Result<int64_t>::Fail(s);
    return Result<int64_t>::Of(m_pixel.ColourAt(0, 0));
  }

  Result<ScreenWatch> Watch(const Rect& area) override {
    // The first watch creates the damage object on the root window, and later ones reuse it. Raw
    // rectangles report each drawing without the client having to acknowledge earlier damage.
    if (!m_damage) {
      int errorBase = 0;
      if (!XDamageQueryExtension(m_d, &m_damageEventBase, &errorBase))
        return Result<ScreenWatch>::Fail(Failure::Unsupported, "the X server lacks the DAMAGE extension");
      m_damage = XDamageCreate(m_d, m_c.root(), XDamageReportRawRectangles);
      // Sends the request now, so that reporting does not wait for some later Xlib call to flush
      // it.
      XFlush(m_d);
    }
    ScreenWatch id = m_nextWatch++;
    m_watches[id] = {area, 0};
    return Result<ScreenWatch>::Of(id);
  }

  // The count moves only when the connection dispatches events to OnEvent, so callers compare two
  // readings. An unknown or removed watch reads 0.
  uint64_t Changes(ScreenWatch watch) override {
    auto it = m_watches.find(watch);
    return it == m_watches.end() ? 0 : it->second.changes;
  }

  void Unwatch(ScreenWatch watch) override {
    m_watches.erase(watch);
    if (m_watches.empty() && m_damage) {
      // Nobody listens: the server stops reporting every drawing.
      XDamageDestroy(m_d, m_damage);
      XFlush(m_d);
      m_damage = 0;
    }
  }

 private:
  struct Watched {
    Rect area;
    uint64_t changes = 0;
  };

  void OnEvent(XEvent& e) {
    // Extension event numbers are assigned at run time, and the base is not known until Watch has
    // queried it, hence the check of m_damage first.
    if (!m_damage || e.type != m_damageEventBase + XDamageNotify) return;
    const auto& notice = reinterpret_cast<const XDamageNotifyEvent&>(e);
    // Events of an earlier, destroyed damage object may still be queued.
    if (notice.damage != m_damage) return;
    // Turns position and size into edges, right and bottom being exclusive: x 10 with width 5
    // gives 10..15.
    Rect drawn{notice.area.x, notice.area.y, notice.area.x + notice.area.width, notice.area.y + notice.area.height};
    for (auto& [id, w] : m_watches) {
      Rect hit = Intersect(w.area, drawn);
      // Counts notices, not pixels; a drawing that merely touches the area's edge has no overlap
      // and is not counted.
      if (hit.width() > 0 && hit.height() > 0) ++w.changes;
    }
  }

  bool UseShm() {
    // Tried once, at the first capture; a failure is remembered, so later captures go straight to
    // XGetImage.
    if (m_shmState == ShmState::Unknown) {
      m_shmState = XShmQueryExtension(m_d) && AttachShm() ? ShmState::On : ShmState::Off;
    }
    return m_shmState == ShmState::On;
  }

  // One segment large enough for the whole screen at 32 bits per pixel, attached once.
  bool AttachShm() {
    size_t bytes = size_t(m_width) * size_t(m_height) * 4;
    m_shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_shm.shmid < 0) return false;
    m_shm.shmaddr = static_cast<char*>(shmat(m_shm.shmid, nullptr, 0));
    // shmat signals failure with -1 rather than null. The pointer is reset because DetachShm takes
    // null to mean there is nothing to release.
    if (m_shm.shmaddr == reinterpret_cast<char*>(-1)) {
      shmctl(m_shm.shmid, IPC_RMID, nullptr);
      m_shm.shmaddr = nullptr;
      return false;
    }
    m_shm.readOnly = False;
    m_c.ClearError();
    // XShmAttach only queues the request, and a refusal arrives later as an X error. The sync
    // brings that error in before it is tested, and lets the server attach before the segment is
    // marked for removal.
    bool attached = XShmAttach(m_d, &m_shm);
    XSync(m_d, False);
    // Marked for removal at once: the segment goes with the last process attached to it, also
    // when the engine is killed.
    shmctl(m_shm.shmid, IPC_RMID, nullptr);
    if (!attached || m_c.LastError() != 0) {  // a remote server cannot reach our memory
      shmdt(m_shm.shmaddr);
      m_shm.shmaddr = nullptr;
      return false;
    }
    m_shmAttached = true;
    return true;
  }

  void DetachShm() {
    if (!m_shm.shmaddr) return;
    if (m_shmAttached) {
      XShmDetach(m_d, &m_shm);
      // Waits until the server has handled the detach before this process drops its own mapping.
      XSync(m_d, False);
    }
    shmdt(m_shm.shmaddr);
    m_shm.shmaddr = nullptr;
  }

  bool ShmGet(const Rect& inside, XImage*& image) {
    image = XShmCreateImage(m_d, m_visual, unsigned(m_depth), ZPixmap, nullptr, &m_shm, unsigned(inside.width()),
                            unsigned(inside.height()));
    if (!image) return false;
    // Rows may be padded, so the image is measured by its real row length; one that would overrun
    // the segment is left to XGetImage.
    if (size_t(image->bytes_per_line) * size_t(image->height) > size_t(m_width) * size_t(m_height) * 4) {
      XDestroyImage(image);
      return false;
    }
    image->data = m_shm.shmaddr;
    m_c.ClearError();
    if (!XShmGetImage(m_d, m_c.root(), image, inside.left, inside.top, AllPlanes) || m_c.LastError() != 0) {
      image->data = nullptr;
      XDestroyImage(image);
      return false;
    }
    return true;
  }

  // Copies `image` into `out` at (dx, dy), as 0x00RRGGBB words.
  static void Convert(const XImage& image, Image& out, int dx, int dy) {
    // With this layout each word already has red, green and blue in place, and only the top byte
    // is cleared: 0xFF336699 becomes 0x336699. Other formats go through XGetPixel, which is slower
    // but handles any depth and byte order.
    bool direct = image.bits_per_pixel == 32 && image.byte_order == LSBFirst && image.red_mask == 0xFF0000 &&
                  image.green_mask == 0xFF00 && image.blue_mask == 0xFF;
    for (int y = 0; y < image.height; ++y) {
      const auto* row = reinterpret_cast<const unsigned char*>(image.data) + size_t(y) * size_t(image.bytes_per_line);
      uint32_t* dst = out.Row(y + dy) + dx;
      if (direct) {
        const uint32_t* src = reinterpret_cast<const uint32_t*>(row);
        for (int x = 0; x < image.width; ++x) dst[x] = src[x] & 0xFFFFFF;
        continue;
      }
      for (int x = 0; x < image.width; ++x) {
        unsigned long pixel = XGetPixel(const_cast<XImage*>(&image), x, y);
        dst[x] = (Channel(pixel, image.red_mask) << 16) | (Channel(pixel, image.green_mask) << 8) |
                 Channel(pixel, image.blue_mask);
      }
    }
  }

  enum class ShmState { Unknown, On, Off };

  Connection& m_c;
  Display* m_d;
  // Read once in the constructor; clipping and the size of the shared segment both rely on these
  // values staying the same.
  int m_width = 0, m_height = 0;
  Visual* m_visual = nullptr;
  int m_depth = 24;
  int m_handler = 0;
  ShmState m_shmState = ShmState::Unknown;
  XShmSegmentInfo m_shm{};
  bool m_shmAttached = false;
  Image m_pixel;
  Damage m_damage = 0;
  int m_damageEventBase = 0;
  std::map<ScreenWatch, Watched> m_watches;
  ScreenWatch m_nextWatch = 1;
};

}  // namespace

// The screen keeps a reference to the connection and uses it in its destructor, so the connection
// must outlive it.
std::unique_ptr<Screen> MakeScreen(Connection& connection) { return std::make_unique<X11Screen>(connection); }

}  // namespace tw::platform::x11
