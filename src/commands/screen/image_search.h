// Finding a picture (the needle) inside a larger one (the haystack), and saying how close the
// nearest place came when it is not there.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/screen.h"

namespace tw::screen {

using platform::Image;
using platform::Point;

// The sample count that selects the full comparison of every needle pixel.
inline constexpr int kCompareAllPixels = -1;

// Colour match of needle pixel `a` against haystack pixel `b`: tolerance 0 or 1 (or below)
// demands equal colours; otherwise, with the tolerance limited to 255, every channel must
// differ by less than the tolerance.
bool ColoursMatch(uint32_t a, uint32_t b, int tolerance);

// Top-left corners of every place where `needle` occurs in `haystack`, overlapping places
// included, ordered by x and then by y. A place qualifies when the needle's top-left pixel
// matches there and then either every needle pixel matches (`samples` = kCompareAllPixels) or
// `samples` + 1 needle pixels drawn at random do (the count first limited to the needle's area,
// then raised to at least 50). Places whose pixels certainly differ are rejected by cheap checks
// first, so a full comparison costs little more than a scan of the haystack.
std::vector<Point> FindImage(const Image& haystack, const Image& needle, int tolerance, int samples);

// The place where the needle comes closest (fewest pixels outside the tolerance), for
// explaining a miss.
struct ClosestPlace {
  bool found = false;       // false when no place came near (or the needle does not fit)
  Point at;                 // top-left corner
  int64_t differing = 0;    // needle pixels outside the tolerance there
  int64_t pixels = 0;       // needle pixels in all
  int largestDifference = 0;  // the largest channel difference among them
  double meanDifference = 0;  // the mean of the largest channel difference of each differing pixel
};
// Places where the needle's top-left or centre pixel is within 48 (or the tolerance) per channel
// are scored on a spread sample of needle pixels; the best few are then counted in full, so the
// answer is exact for the place it names and near the best place of all.
ClosestPlace FindClosest(const Image& haystack, const Image& needle, int tolerance);

// The point reported for an occurrence at `topLeft` of a `w` x `h` needle in point mode `mode`
// (0 top-left, 1 centre, 2 top-right, 3 bottom-left, 4 bottom-right, 5 top centre, 6 bottom
// centre, 7 left centre, 8 right centre; any other value: top-left).
Point ResultPoint(Point topLeft, int w, int h, int mode);

}  // namespace tw::screen
