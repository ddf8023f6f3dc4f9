// The simulated desktop's screen: a background colour with rectangles painted on it, some of
// them after a delay, so that waits for a pixel or a change have something to notice.
#include <algorithm>

#include "platform/sim/simulated_desktop.h"

namespace tw::platform::sim {

namespace {

}  // namespace

// Keeps the screen as one pixel image that rectangles are painted into and that captures and pixel
// reads copy from. Paint is called at construction and later from ApplyDueChanges, and the reading
// methods call ApplyDueChanges first, so a delayed paint shows up on the first read after its
// time. Each watch pairs an area with a counter that Paint raises on overlap; callers compare
// counts instead of pixels.
void SimulatedDesktop::Paint(const SimPaintDescription& paint) {
  Rect area = Intersect({paint.left, paint.top, paint.left + paint.width, paint.top + paint.height},
                        {0, 0, m_screen.width, m_screen.height});
  // Colour numbers hold red in the lowest byte while pixels are 0x00RRGGBB, so 255 becomes
  // 0xFF0000.
  uint32_t rgb = FromColourNumber(paint.colour);
  for (int y = area.top; y < area.bottom; ++y) std::fill(m_pixels.Row(y) + area.left, m_pixels.Row(y) + area.right, rgb);
  if (area.width() <= 0 || area.height() <= 0) return;
  for (auto& [id, watch] : m_watches) {
    Rect hit = Intersect(watch.first, area);
    // One paint adds one to each watch it overlaps, even when it repeats the colour already there.
    if (hit.width() > 0 && hit.height() > 0) ++watch.second;
  }
}

Result<Rect> SimulatedDesktop::Bounds() { return Result<Rect>::Of({0, 0, m_screen.width, m_screen.height}); }

Result<Size> SimulatedDesktop::PrimarySize() { return Result<Size>::Of(m_screen); }

Status SimulatedDesktop::Capture(const Rect& area, Image& out) {
  // Refused before `out` is touched, so the caller's image keeps its content.
  if (area.width() <= 0 || area.height() <= 0)
    return Status::Fail(Failure::SystemError, "cannot capture an empty area of the screen");
  ApplyDueChanges();
  out.width = area.width();
  out.height = area.height();
  // Parts of the area beyond the screen stay 0. For an area starting at x = -10, the copy below
  // begins at column 10 of the output.
  out.pixels.assign(size_t(out.width) * size_t(out.height), 0);
  Rect inside = Intersect(area, {0, 0, m_screen.width, m_screen.height});
  for (int y = inside.top; y < inside.bottom; ++y)
    std::copy(m_pixels.Row(y) + inside.left, m_pixels.Row(y) + inside.right,
              out.Row(y - area.top) + (inside.left - area.left));
  return Status::Ok();
}

Result<int64_t> SimulatedDesktop::PixelColour(int x, int y) {
  ApplyDueChanges();
  // Off the screen is a successful answer of -1, not a failure.
  if (x < 0 || y < 0 || x >= m_screen.width || y >= m_screen.height) return Result<int64_t>::Of(-1);
  return Result<int64_t>::Of(m_pixels.ColourAt(x, y));
}

Result<ScreenWatch> SimulatedDesktop::Watch(const Rect& area) {
  // Paints already due are applied before the watch exists, so they do not count as changes to it.
  ApplyDueChanges();
  ScreenWatch id = m_nextWatch++;
  m_watches[id] = {area, 0};
  return Result<ScreenWatch>::Of(id);
}

uint64_t SimulatedDesktop::Changes(ScreenWatch watch) {
  ApplyDueChanges();
  auto it = m_watches.find(watch);
  // An unknown or removed watch reads 0, the same as one that has seen no change.
  return it == m_watches.end() ? 0 : it->second.second;
}

void SimulatedDesktop::Unwatch(ScreenWatch watch) { m_watches.erase(watch); }

}  // namespace tw::platform::sim
