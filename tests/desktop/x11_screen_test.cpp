// The X11 screen part against a real X server: captures, single pixels and change notices of
// windows another client draws.
#include <gtest/gtest.h>

#include <chrono>

#include "desktop/picture_windows.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_screen.h"

namespace tw::platform::x11 {
namespace {

using tw::testing::PictureWindows;

// Every pixel differs from its neighbours and each channel varies on its own, so a swapped
// channel, a shifted row or a wrong stride shows.
Image Pattern(int w, int h) {
  Image image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.Row(y)[x] = (uint32_t(x * 7 + 1) << 16) | (uint32_t(y * 13 + 2) << 8) | uint32_t(x * 3 + y * 5 + 3);
  return image;
}

class X11ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run through tests/desktop/with_x.sh";
    std::string error;
    m_connection = Connection::Open(nullptr, error);
    ASSERT_TRUE(m_connection) << error;
    m_screen = MakeScreen(*m_connection);
    ASSERT_TRUE(m_pictures.connected());
  }
  void TearDown() override {
    m_screen.reset();
    m_connection.reset();
  }

  // Pumps until the watch's counter moves past `before` or `ms` pass.
  uint64_t WaitForChange(ScreenWatch watch, uint64_t before, int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
      m_connection->Pump();
      if (m_screen->Changes(watch) != before) break;
      m_connection->WaitForEvents(100);
    }
    return m_screen->Changes(watch);
  }

  std::unique_ptr<Connection> m_connection;
  std::unique_ptr<Screen> m_screen;
  PictureWindows m_pictures;
};

TEST_F(X11ScreenTest, CapturesWhatAnotherClientShows) {
  Image picture = Pattern(37, 23);
  m_pictures.Show(101, 57, picture);
  struct Case {
    Rect area;
    int pictureX, pictureY;  // where the picture's corner lands in the capture
  };
  Case cases[] = {
      {{101, 57, 138, 80}, 0, 0},   // exactly the picture
      {{90, 50, 150, 90}, 11, 7},   // the picture inside a larger area
  };
  for (const Case& c : cases) {
    Image out;
    ASSERT_TRUE(m_screen->Capture(c.area, out).ok());
    ASSERT_EQ(out.width, c.area.width());
    ASSERT_EQ(out.height, c.area.height());
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        ASSERT_EQ(out.At(x + c.pictureX, y + c.pictureY), picture.At(x, y)) << "at " << x << "," << y;
  }
}

TEST_F(X11ScreenTest, AreasReachingOutsideTheScreenAreBlackThere) {
  Image white(20, 20, 0xFFFFFF);
  m_pictures.Show(0, 0, white);
  Image out;
  ASSERT_TRUE(m_screen->Capture({-5, -5, 10, 10}, out).ok());
  EXPECT_EQ(out.At(0, 0), 0u);
  EXPECT_EQ(out.At(4, 14), 0u);
  EXPECT_EQ(out.At(5, 5), 0xFFFFFFu);
  EXPECT_EQ(out.At(14, 14), 0xFFFFFFu);
  EXPECT_FALSE(m_screen->Capture({10, 10, 10, 20}, out).ok());  // empty
  Rect bounds = m_screen->Bounds().value;
  EXPECT_EQ(bounds.width(), 1920);
  EXPECT_EQ(bounds.height(), 1080);
  Image full;
  ASSERT_TRUE(m_screen->Capture(bounds, full).ok());
  EXPECT_EQ(full.At(10, 10), 0xFFFFFFu);
}

TEST_F(X11ScreenTest, PixelColoursAreColourNumbers) {
  Image picture(3, 1);
  picture.Row(0)[0] = 0xFF0000;  // red
  picture.Row(0)[1] = 0x00FF00;  // green
  picture.Row(0)[2] = 0x123456;
  m_pictures.Show(300, 300, picture);
  struct Case {
    int x, y;
    int64_t colour;
  };
  Case cases[] = {{300, 300, 255}, {301, 300, 255 * 256}, {302, 300, 0x12 + 0x34 * 256 + 0x56 * 65536},
                  {1920, 0, -1},   {0, 1080, -1},         {-1, 5, -1}};
  for (const Case& c : cases) {
    auto colour = m_screen->PixelColour(c.x, c.y);
    ASSERT_TRUE(colour.ok());
    EXPECT_EQ(colour.value, c.colour) << c.x << "," << c.y;
  }
}

TEST_F(X11ScreenTest, WatchesNoticeDrawingInsideTheirAreaOnly) {
  Image grey(40, 40, 0x808080);
  Window inside = m_pictures.Show(500, 500, grey);
  Window outside = m_pictures.Show(800, 500, grey);
  auto watch = m_screen->Watch({490, 490, 560, 560});
  ASSERT_TRUE(watch.ok());
  // The two windows' first painting may reach this connection after the watch began: let the
  // counter settle before the drawing this test makes.
  uint64_t before = m_screen->Changes(watch.value);
  for (int i = 0; i < 20; ++i) {
    uint64_t now = WaitForChange(watch.value, before, 200);
    if (now == before) break;
    before = now;
  }

  m_pictures.Repaint(outside, Image(40, 40, 0x101010));
  EXPECT_EQ(WaitForChange(watch.value, before, 300), before) << "drawing elsewhere moved the counter";

  m_pictures.Repaint(inside, Image(40, 40, 0x202020));
  EXPECT_NE(WaitForChange(watch.value, before, 5000), before);
  m_screen->Unwatch(watch.value);
  EXPECT_EQ(m_screen->Changes(watch.value), 0u);
}

}  // namespace
}  // namespace tw::platform::x11
