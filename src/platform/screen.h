// The screen of the desktop being automated: its size, copies of its pixels, one pixel's colour,
// and notice of drawing inside a region.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pointer.h"
#include "platform/status.h"
#include "platform/windows.h"

namespace tw::platform {

// A colour number as scripts see it: red + green * 256 + blue * 65536.
using ColourNumber = uint32_t;

// Pixels in memory are kept as 0x00RRGGBB words (red in bits 16-23, blue in bits 0-7): the order
// in which X servers on little-endian machines and 24-bit bitmap files store them, so a capture
// or a file read is a copy. ToColourNumber / FromColourNumber convert to and from the scripts'
// order.
constexpr ColourNumber ToColourNumber(uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}
constexpr uint32_t FromColourNumber(ColourNumber colour) {
  return ((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16);
}

// An image of `width` x `height` pixels, rows from the top, 0x00RRGGBB words (the top byte is 0).
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // width * height words, row after row

  Image() = default;
  Image(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
  const uint32_t* Row(int y) const { return pixels.data() + size_t(y) * size_t(width); }
  uint32_t* Row(int y) { return pixels.data() + size_t(y) * size_t(width); }
  uint32_t At(int x, int y) const { return Row(y)[x]; }
  ColourNumber ColourAt(int x, int y) const { return ToColourNumber(At(x, y)); }
};

// A watch on a region of the screen (Screen::Watch).
using ScreenWatch = int;

class Screen {
 public:
  virtual ~Screen() = default;

  // The whole screen (every monitor) in screen coordinates; its left and top are the virtual
  // screen's origin (0, 0 on X11 and in the simulated desktop).
  virtual Result<Rect> Bounds() = 0;
  // The primary monitor's size (the first output on X11 with RandR, else the whole screen).
  virtual Result<Size> PrimarySize() = 0;

  // Copies `area` (screen coordinates, right and bottom exclusive) into `out`, which is resized
  // to the area's size (its storage is reused). Parts of the area outside the screen come out
  // black. A failure when the area is empty or the screen cannot be read.
  // x11: MIT-SHM of the root window when the server offers it, else XGetImage; 24- and 32-bit
  // TrueColor visuals.
  virtual Status Capture(const Rect& area, Image& out) = 0;

  // The colour number of one pixel; -1 when (x, y) is outside the screen.
  virtual Result<int64_t> PixelColour(int x, int y) = 0;

  // Starts noticing drawing inside `area` (screen coordinates). The watch's counter
  // (Changes) moves whenever something may have drawn there; it never misses a change but may
  // move without one (a redraw of the same pixels). The notice arrives through the session's
  // pump, so a wait blocks in Session::WaitForEvents and reads Changes after Session::Pump.
  // x11: XDamage on the root window (a failure when the server lacks the extension); sim: the
  // description's timed paints.
  virtual Result<ScreenWatch> Watch(const Rect& area) = 0;
  virtual uint64_t Changes(ScreenWatch watch) = 0;
  // Ends a watch; unknown watches are ignored.
  virtual void Unwatch(ScreenWatch watch) = 0;
};

}  // namespace tw::platform
