// The simulated desktop's screen: background and paints, captures, pixels and timed paints seen
// by watches.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/sim/sim_desktop.h"

namespace tw::platform::sim {
namespace {

// Two of the tests turn the same description into a simulated desktop and query its screen for
// pixels, captures, sizes and watch counts. The third passes broken descriptions and compares the
// error text. The helper below puts the parser's error text into the test failure when no desktop
// comes back.
std::unique_ptr<SimDesktop> Make(const std::string& text) {
  std::string error;
  auto d = SimDesktop::FromText(text, error);
  EXPECT_TRUE(d) << error;
  return d;
}

const char kPainted[] =
    "[desktop]\n"
    "screen=200x100\n"
    "background=16,32,48\n"
    "[paint 1]\n"
    "rect=10,10,5,4\n"
    "colour=255\n"
    "[paint 2]\n"
    "rect=12,11,2,2\n"
    "color=0,255,0\n"
    "[paint 3]\n"
    "rect=195,95,20,20      ; reaches past the screen's corner\n"
    "colour=16777215\n"
    "[paint late]\n"
    "rect=50,50,10,10\n"
    "colour=0,0,255\n"
    "after_ms=150\n";

TEST(SimScreen, BackgroundAndPaintsInSectionOrder) {
  auto d = Make(kPainted);
  Screen& s = d->screen();
  struct Case {
    int x, y;
    int64_t colour;
  };
  // A colour is one number with red in the lowest byte, so 16,32,48 becomes 16 + 32*256 +
  // 48*65536. Paint 1 starts at 10,10 and is 5 by 4, so 14,13 is its last pixel. A point off the
  // screen reads -1.
  Case cases[] = {
      {0, 0, 0x10 + 0x20 * 256 + 0x30 * 65536},  // red, green, blue
      {10, 10, 255},                               // a colour number: red
      {12, 11, 0xFF00},                            // a later paint covers an earlier one
      {14, 13, 255},
      {15, 10, 0x10 + 0x20 * 256 + 0x30 * 65536},  // right edge exclusive
      {199, 99, 0xFFFFFF},
      {200, 50, -1},
      {5, -1, -1},
      {55, 55, 0x10 + 0x20 * 256 + 0x30 * 65536},  // not painted yet
  };
  for (const Case& c : cases) EXPECT_EQ(s.PixelColour(c.x, c.y).value, c.colour) << c.x << "," << c.y;

  Image out;
  // The rectangle is left, top, right, bottom, so the width is 205 - 195 = 10. Image point 4,4 is
  // screen point 199,99, the last one on the screen.
  ASSERT_TRUE(s.Capture({195, 95, 205, 105}, out).ok());
  EXPECT_EQ(out.width, 10);
  EXPECT_EQ(out.At(4, 4), 0xFFFFFFu);
  EXPECT_EQ(out.At(5, 5), 0u);  // outside the screen: black
  // Left equals right, and an empty area cannot be captured.
  EXPECT_FALSE(s.Capture({5, 5, 5, 9}, out).ok());
  EXPECT_EQ(s.Bounds().value.right, 200);
  EXPECT_EQ(s.PrimarySize().value.height, 100);
}

TEST(SimScreen, TimedPaintsMoveTheWatchesTheyTouch) {
  auto d = Make(kPainted);
  Screen& s = d->screen();
  auto touched = s.Watch({55, 55, 100, 100});
  // This area ends at 50, exclusive, so it only borders the late paint that starts at 50,50.
  auto untouched = s.Watch({0, 0, 50, 50});
  ASSERT_TRUE(touched.ok());
  ASSERT_TRUE(untouched.ok());
  EXPECT_EQ(s.Changes(touched.value), 0u);
  auto start = std::chrono::steady_clock::now();
  // A wait may return before the paint has happened, so the count is read again each time, for at
  // most five seconds.
  while (s.Changes(touched.value) == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
    d->session().WaitForEvents(1000);  // sleeps until the paint is due, not for the whole second
  EXPECT_EQ(s.Changes(touched.value), 1u);
  EXPECT_EQ(s.Changes(untouched.value), 0u);
  EXPECT_EQ(s.PixelColour(55, 55).value, 0xFF0000);
  s.Unwatch(touched.value);
  EXPECT_EQ(s.Changes(touched.value), 0u);
}

TEST(SimScreen, DescriptionErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  // 16777216 is one more than the largest colour, 0xFFFFFF. Lines count from 1, section headers
  // included.
  Case cases[] = {
      {"[paint 1]\ncolour=1,2\n", "line 2: bad value \"1,2\" for colour"},
      {"[paint 1]\ncolour=16777216\n", "line 2: bad number \"16777216\" for colour"},
      {"[paint]\nrect=1,2,-3,4\n", "line 2: bad value \"1,2,-3,4\" for rect (width and height are not negative)"},
      {"[paint 1]\nshape=round\n", "line 2: unknown key \"shape\" in [paint]"},
      {"[desktop]\nbackground=0,256,0\n", "line 2: bad colour \"0,256,0\" for background (channels are 0 to 255)"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(SimDesktop::FromText(c.text, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace tw::platform::sim
