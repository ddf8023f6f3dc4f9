// The image search: candidates by a vectorised scan for the needle's top-left pixel, a second
// pixel that differs from it as a further filter, then the comparison.
#include "commands/screen/image_search.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <random>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tw::screen {

namespace {

int EffectiveTolerance(int tolerance) { return tolerance <= 1 ? 0 : std::min(tolerance, 255); }

// The largest channel difference of two 0x00RRGGBB pixels.
int ChannelDistance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift = 0; shift < 24; shift += 8) d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return d;
}

// Within tolerance t (>= 2): every channel differs by at most t - 1.
inline bool Within(uint32_t a, uint32_t b, int t) { return ChannelDistance(a, b) < t; }

// True when the `n` pixels at `a` and `b` all match within `t` (0: exactly).
bool RowMatches(const uint32_t* a, const uint32_t* b, int n, int t) {
  if (t == 0) return std::memcmp(a, b, size_t(n) * 4) == 0;
  int i = 0;
#if defined(__SSE2__)
  const __m128i limit = _mm_set1_epi8(char(t - 1));
  for (; i + 4 <= n; i += 4) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    __m128i d = _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(d, limit), limit)) != 0xFFFF) return false;
  }
#endif
  for (; i < n; ++i)
    if (!Within(a[i], b[i], t)) return false;
  return true;
}

// Calls `visit(x)` for every x in [0, count) where row[x] matches `pixel` within `t`.
template <class Visit>
void ScanRow(const uint32_t* row, int count, uint32_t pixel, int t, Visit&& visit) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i want = _mm_set1_epi32(int(pixel));
  const __m128i limit = _mm_set1_epi8(char(t == 0 ? 0 : t - 1));
  for (; x + 4 <= count; x += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    int mask;
    if (t == 0) {
      mask = _mm_movemask_epi8(_mm_cmpeq_epi32(v, want));
    } else {
      __m128i d = _mm_or_si128(_mm_subs_epu8(v, want), _mm_subs_epu8(want, v));
      mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(d, limit), limit));
    }
    if (mask == 0) continue;
    for (int k = 0; k < 4; ++k)
      if (((mask >> (4 * k)) & 0xF) == 0xF) visit(x + k);
  }
#endif
  for (; x < count; ++x)
    if (t == 0 ? row[x] == pixel : Within(row[x], pixel, t)) visit(x);
}

}  // namespace

bool ColoursMatch(uint32_t a, uint32_t b, int tolerance) {
  int t = EffectiveTolerance(tolerance);
  return t == 0 ? (a & 0xFFFFFF) == (b & 0xFFFFFF) : Within(a, b, t);
}

std::vector<Point> FindImage(const Image& haystack, const Image& needle, int tolerance, int samples) {
  std::vector<Point> hits;
  const int w = needle.width, h = needle.height;
  if (w <= 0 || h <= 0 || w > haystack.width || h > haystack.height) return hits;
  const int t = EffectiveTolerance(tolerance);

  std::vector<Point> sample;
  if (samples != kCompareAllPixels) {
    int64_t n = std::min<int64_t>(samples, int64_t(w) * h);
    n = std::max<int64_t>(n, 50);
    std::mt19937 random(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> ux(0, w - 1), uy(0, h - 1);
    for (int64_t i = 0; i <= n; ++i) {
      int u = ux(random);
      sample.push_back({u, uy(random)});
    }
  }

  // A second filter: the first needle pixel (row by row) that cannot match wherever the
  // top-left one does. A uniform background then passes the first filter everywhere but this
  // one almost nowhere.
  const uint32_t first = needle.At(0, 0);
  Point anchor{0, 0};
  for (int v = 0, found = 0; v < h && !found; ++v)
    for (int u = 0; u < w; ++u)
      if (ChannelDistance(needle.At(u, v), first) >= 2 * std::max(t, 1)) {
        anchor = {u, v};
        found = 1;
        break;
      }
  const uint32_t anchorPixel = needle.At(anchor.x, anchor.y);

  auto matches = [&](int x, int y) {
    if (!ColoursMatch(anchorPixel, haystack.At(x + anchor.x, y + anchor.y), t)) return false;
    if (samples == kCompareAllPixels) {
      for (int v = 0; v < h; ++v)
        if (!RowMatches(needle.Row(v), haystack.Row(y + v) + x, w, t)) return false;
      return true;
    }
    for (const Point& p : sample)
      if (!ColoursMatch(needle.At(p.x, p.y), haystack.At(x + p.x, y + p.y), t)) return false;
    return true;
  };

  // Rows are scanned in memory order; the places are then put in the column order the
  // language reports them in.
  const int columns = haystack.width - w + 1;
  for (int y = 0; y + h <= haystack.height; ++y)
    ScanRow(haystack.Row(y), columns, first, t, [&](int x) {
      if (matches(x, y)) hits.push_back({x, y});
    });
  std::sort(hits.begin(), hits.end(), [](const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  return hits;
}

ClosestPlace FindClosest(const Image& haystack, const Image& needle, int tolerance) {
  ClosestPlace best;
  const int w = needle.width, h = needle.height;
  if (w <= 0 || h <= 0 || w > haystack.width || h > haystack.height) return best;
  const int t = std::max(EffectiveTolerance(tolerance), 1);
  best.found = true;
  best.pixels = int64_t(w) * h;

  // A spread sample of at most 25 needle pixels scores every place.
  std::vector<Point> sample;
  const int side = 5;
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) sample.push_back({(w - 1) * i / (side - 1), (h - 1) * j / (side - 1)});
  std::sort(sample.begin(), sample.end(), [](const Point& a, const Point& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  sample.erase(std::unique(sample.begin(), sample.end(), [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }),
               sample.end());

  // Places are scored only where the needle's top-left or centre pixel comes near (at last
  // within a loose tolerance, so that a wrong colour depth still leads there); a wrong picture
  // has no such place and the log says so.
  constexpr size_t kKeep = 8;
  const int loose = std::max(t, 48);
  std::vector<std::pair<int, Point>> candidates;  // sample misses, place
  auto score = [&](int x, int y) {
    const int bound = candidates.size() < kKeep ? INT32_MAX : candidates.back().first;
    int misses = 0;
    for (const Point& p : sample) {
      misses += ChannelDistance(needle.At(p.x, p.y), haystack.At(x + p.x, y + p.y)) >= t;
      if (misses >= bound) return;
    }
    candidates.push_back({misses, {x, y}});
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (candidates.size() > kKeep) candidates.pop_back();
  };
  const int columns = haystack.width - w + 1;
  // Places where a key pixel matches within the tolerance come first; only when there are none
  // does the loose tolerance widen the search (it can admit most of a plain screen).
  for (int within : {t, loose}) {
    for (Point key : {Point{0, 0}, Point{w / 2, h / 2}})
      for (int y = 0; y + h <= haystack.height; ++y)
        ScanRow(haystack.Row(y + key.y) + key.x, columns, needle.At(key.x, key.y), within == 1 ? 0 : within,
                [&](int x) { score(x, y); });
    if (!candidates.empty()) break;
  }
  if (candidates.empty()) {
    best.found = false;
    return best;
  }

  best.differing = INT64_MAX;
  for (const auto& [score, at] : candidates) {
    int64_t differing = 0, sum = 0;
    int largest = 0;
    for (int v = 0; v < h; ++v)
      for (int u = 0; u < w; ++u) {
        int d = ChannelDistance(needle.At(u, v), haystack.At(at.x + u, at.y + v));
        if (d >= t) {
          ++differing;
          sum += d;
          largest = std::max(largest, d);
        }
      }
    if (differing < best.differing) {
      best.differing = differing;
      best.at = at;
      best.largestDifference = largest;
      best.meanDifference = differing ? double(sum) / double(differing) : 0;
    }
  }
  return best;
}

Point ResultPoint(Point p, int w, int h, int mode) {
  switch (mode) {
    case 1: return {p.x + w / 2, p.y + h / 2};
    case 2: return {p.x + w, p.y};
    case 3: return {p.x, p.y + h};
    case 4: return {p.x + w, p.y + h};
    case 5: return {p.x + w / 2, p.y};
    case 6: return {p.x + w / 2, p.y + h};
    case 7: return {p.x, p.y + h / 2};
    case 8: return {p.x + w, p.y + h / 2};
    default: return p;
  }
}

}  // namespace tw::screen
