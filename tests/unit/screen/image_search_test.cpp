// The image search against a plain full comparison of every place, and its rules: order,
// tolerance edges, point modes and the explanation of a miss.
#include <gtest/gtest.h>

#include <random>

#include "commands/screen/image_search.h"

namespace tw::screen {
namespace {

// Every place, every pixel, the language's colour rule: the reference the fast search must equal.
std::vector<Point> FullComparison(const Image& hay, const Image& needle, int tolerance) {
  std::vector<Point> out;
  for (int x = 0; x + needle.width <= hay.width; ++x)
    for (int y = 0; y + needle.height <= hay.height; ++y) {
      bool all = true;
      for (int v = 0; v < needle.height && all; ++v)
        for (int u = 0; u < needle.width && all; ++u) all = ColoursMatch(needle.At(u, v), hay.At(x + u, y + v), tolerance);
      if (all) out.push_back({x, y});
    }
  return out;
}

std::vector<std::pair<int, int>> Pairs(const std::vector<Point>& points) {
  std::vector<std::pair<int, int>> out;
  for (const Point& p : points) out.push_back({p.x, p.y});
  return out;
}

TEST(ImageSearch, ColourMatchEdges) {
  struct Case {
    uint32_t a, b;
    int tolerance;
    bool match;
  };
  Case cases[] = {
      {0x102030, 0x102030, 0, true},   {0x102030, 0x102031, 0, false}, {0x102030, 0x102031, 1, false},
      {0x102030, 0x102031, -5, false}, {0x102030, 0x102031, 2, true},  {0x102030, 0x192030, 10, true},   // 9 off
      {0x102030, 0x1A2030, 10, false},  // 10 off
      {0x000000, 0xFEFEFE, 255, true},  {0x000000, 0xFFFFFF, 255, false}, {0x000000, 0xFFFFFF, 1000, false},  // limited to 255
      {0x0000FE, 0x000000, 256, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ColoursMatch(c.a, c.b, c.tolerance), c.match) << std::hex << c.a << " " << c.b << std::dec << " t " << c.tolerance;
}

// Random screens made of few colours (so that needles recur, and first pixels match often),
// needles cut from them and then altered: the full mode must give exactly the reference's places.
TEST(ImageSearch, FullModeEqualsTheFullComparison) {
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    int W = 20 + int(random() % 60), H = 10 + int(random() % 40);
    Image hay(W, H);
    uint32_t palette[4] = {0x000000, 0xFFFFFF, 0x808080, 0x838080};
    for (uint32_t& p : hay.pixels) p = palette[random() % (round % 3 == 0 ? 2 : 4)];
    int w = 1 + int(random() % 6), h = 1 + int(random() % 5);
    int x0 = int(random() % (W - w + 1)), y0 = int(random() % (H - h + 1));
    Image needle(w, h);
    for (int v = 0; v < h; ++v)
      for (int u = 0; u < w; ++u) needle.Row(v)[u] = hay.At(x0 + u, y0 + v);
    if (round % 4 == 1) needle.Row(h - 1)[w - 1] ^= 0x010000;
    for (int tolerance : {0, 1, 2, 4, 300}) {
      auto expected = FullComparison(hay, needle, tolerance);
      EXPECT_EQ(Pairs(FindImage(hay, needle, tolerance, kCompareAllPixels)), Pairs(expected))
          << "round " << round << " tolerance " << tolerance;
    }
  }
}

TEST(ImageSearch, SamplingNeverLosesAPlaceAndOrderIsByColumn) {
  Image hay(40, 30, 0xFFFFFF);
  Image needle(3, 2, 0x0000FF);
  needle.Row(1)[2] = 0xFF0000;
  for (Point at : {Point{20, 5}, Point{2, 20}, Point{20, 1}, Point{2, 3}})
    for (int v = 0; v < 2; ++v)
      for (int u = 0; u < 3; ++u) hay.Row(at.y + v)[at.x + u] = needle.At(u, v);
  std::vector<std::pair<int, int>> expected = {{2, 3}, {2, 20}, {20, 1}, {20, 5}};
  EXPECT_EQ(Pairs(FindImage(hay, needle, 0, 100)), expected);
  EXPECT_EQ(Pairs(FindImage(hay, needle, 0, 0)), expected);  // raised to 50 samples
  EXPECT_EQ(Pairs(FindImage(hay, needle, 0, kCompareAllPixels)), expected);
  // A needle as large as the haystack: one place at 0,0; larger: none.
  EXPECT_EQ(Pairs(FindImage(hay, hay, 0, kCompareAllPixels)), (std::vector<std::pair<int, int>>{{0, 0}}));
  EXPECT_TRUE(FindImage(needle, hay, 0, kCompareAllPixels).empty());
}

TEST(ImageSearch, PointModes) {
  struct Case {
    int mode;
    int x, y;
  };
  // A 7 x 5 needle at 10, 20.
  Case cases[] = {{0, 10, 20}, {1, 13, 22}, {2, 17, 20}, {3, 10, 25}, {4, 17, 25},  {5, 13, 20},
                  {6, 13, 25}, {7, 10, 22}, {8, 17, 22}, {9, 10, 20}, {-1, 10, 20}};
  for (const Case& c : cases) {
    Point p = ResultPoint({10, 20}, 7, 5, c.mode);
    EXPECT_EQ(p.x, c.x) << c.mode;
    EXPECT_EQ(p.y, c.y) << c.mode;
  }
}

TEST(ImageSearch, ClosestPlaceCountsTheDifferingPixels) {
  Image hay(50, 40, 0x202020);
  Image needle(6, 6);
  for (int v = 0; v < 6; ++v)
    for (int u = 0; u < 6; ++u) needle.Row(v)[u] = uint32_t(u * 30) << 16 | uint32_t(v * 30) << 8 | 0x40;
  for (int v = 0; v < 6; ++v)
    for (int u = 0; u < 6; ++u) hay.Row(12 + v)[30 + u] = needle.At(u, v);
  hay.Row(14)[32] += 0x000007;  // two pixels off, by 7 and by 20 in blue
  hay.Row(16)[33] += 0x000014;
  ClosestPlace c = FindClosest(hay, needle, 0);
  ASSERT_TRUE(c.found);
  EXPECT_EQ(c.at.x, 30);
  EXPECT_EQ(c.at.y, 12);
  EXPECT_EQ(c.differing, 2);
  EXPECT_EQ(c.pixels, 36);
  EXPECT_EQ(c.largestDifference, 20);
  EXPECT_DOUBLE_EQ(c.meanDifference, 13.5);
  // Tolerance 8 forgives the smaller one.
  EXPECT_EQ(FindClosest(hay, needle, 8).differing, 1);
  // Every colour off by 30: found through the loose pass.
  Image off = needle;
  for (uint32_t& p : off.pixels) p += 0x1E;
  c = FindClosest(hay, off, 0);
  EXPECT_EQ(c.at.x, 30);
  EXPECT_EQ(c.differing, 36);
  // Nothing near at all.
  EXPECT_FALSE(FindClosest(hay, Image(3, 3, 0xFFFFFF), 0).found);
}

}  // namespace
}  // namespace tw::screen
