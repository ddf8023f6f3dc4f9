// The X11 pointer, checked through the X server and the keylog client.
#include <chrono>
#include <thread>

#include "desktop/x_desktop_fixture.h"
#include "platform/x11/x11_cursor_names.h"
#include "platform/x11/x11_input.h"

namespace tw::platform::x11::testing {
namespace {

class PointerTest : public XDesktopTest {
 protected:
  Point ServerPointer() {
    Window root, child;
    int x = 0, y = 0, wx, wy;
    unsigned mask;
    XQueryPointer(m_person, DefaultRootWindow(m_person), &root, &child, &x, &y, &wx, &wy, &mask);
    return {x, y};
  }
  // The middle of the client's window on the screen.
  Point ClientMiddle() {
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(m_person, m_clientWindow, DefaultRootWindow(m_person), 200, 150, &x, &y, &child);
    return {x, y};
  }
  // Sets the core pointer mapping as the person would. A click can still be in the server's
  // queue after the engine's XSync: the window manager's click-to-focus grab freezes the pointer
  // until it replays the press. The server refuses to remap a button that is down (MappingBusy),
  // so this waits for the buttons to be up and retries, within a bound.
  int SetPointerMapping(const unsigned char* map, int buttons) {
    int rc = MappingBusy;
    for (int i = 0; i < 250 && rc == MappingBusy; ++i) {
      if (i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      Window root, child;
      int x, y, wx, wy;
      unsigned mask = 0;
      XQueryPointer(m_person, DefaultRootWindow(m_person), &root, &child, &x, &y, &wx, &wy, &mask);
      if (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) continue;
      rc = XSetPointerMapping(m_person, map, buttons);
    }
    XSync(m_person, False);
    return rc;
  }
  std::vector<std::string> Buttons() {
    std::vector<std::string> out;
    for (const std::string& e : ClientEvents())
      if (e.rfind("button ", 0) == 0) out.push_back(e);
    return out;
  }
};

TEST_F(PointerTest, MovesAndReadsThePosition) {
  auto pointer = MakePointer(*m_engine);
  for (Point p : {Point{300, 200}, Point{0, 0}, Point{1919, 1079}}) {
    ASSERT_TRUE(pointer->MoveTo(p.x, p.y).ok());
    EXPECT_EQ(ServerPointer().x, p.x);
    EXPECT_EQ(ServerPointer().y, p.y);
    Result<Point> pos = pointer->Position();
    ASSERT_TRUE(pos.ok());
    EXPECT_EQ(pos.value.x, p.x);
    EXPECT_EQ(pos.value.y, p.y);
  }
  Result<Size> size = pointer->ScreenSize();
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(size.value.width, 1920);
  EXPECT_EQ(size.value.height, 1080);
}

// XTest button events are physical buttons: the server turns them into logical buttons through
// the core pointer mapping, as it does for a real mouse. With the mapping swapped (a left-handed
// person), the physical left button is the secondary click and the physical right button the
// primary one, which is what the command layer sends for a left click then.
TEST_F(PointerTest, ButtonsArePhysicalAndTheSwapApplies) {
  StartClient();
  auto pointer = MakePointer(*m_engine);
  Point middle = ClientMiddle();
  ASSERT_TRUE(pointer->MoveTo(middle.x, middle.y).ok());
  std::string at = " " + std::to_string(middle.x) + " " + std::to_string(middle.y);
  for (MouseButton b : {MouseButton::Left, MouseButton::Middle, MouseButton::Right}) {
    ASSERT_TRUE(pointer->Button(b, true).ok());
    ASSERT_TRUE(pointer->Button(b, false).ok());
  }
  EXPECT_FALSE(pointer->ButtonsSwapped());
  // The mapping must name every button of the pointer.
  unsigned char normal[64], swapped[64];
  int buttons = XGetPointerMapping(m_person, normal, sizeof normal);
  ASSERT_GE(buttons, 3);
  std::copy(normal, normal + buttons, swapped);
  std::swap(swapped[0], swapped[2]);
  ASSERT_EQ(SetPointerMapping(swapped, buttons), MappingSuccess);
  EXPECT_TRUE(pointer->ButtonsSwapped());
  // No ASSERT until the mapping is back: later tests share the server.
  for (MouseButton b : {MouseButton::Left, MouseButton::Right}) {
    EXPECT_TRUE(pointer->Button(b, true).ok());
    EXPECT_TRUE(pointer->Button(b, false).ok());
  }
  EXPECT_EQ(SetPointerMapping(normal, buttons), MappingSuccess);
  WaitForText(0, 300);
  std::vector<std::string> expected = {"button 1" + at, "button 2" + at, "button 3" + at, "button 3" + at,
                                       "button 1" + at};
  EXPECT_EQ(Buttons(), expected);
}

// A window manager's click-to-focus grab freezes the pointer from a press until it lets the
// press through; what is sent meanwhile is delivered late. Every press and release must still
// reach the client in the order sent and where the pointer was when it was sent: a release
// reported at the next position turns a click into a drag. Four clicks at four places, one of
// them a double click.
TEST_F(PointerTest, ClicksLandInOrderWhereTheyWereSent) {
  StartClient();
  auto pointer = MakePointer(*m_engine);
  Point middle = ClientMiddle();
  struct Click {
    int dx, dy;
    MouseButton button;
    int count;
    unsigned number;
  };
  const Click clicks[] = {{-60, -40, MouseButton::Left, 1, 1},
                          {-40, -30, MouseButton::Right, 1, 3},
                          {-20, -20, MouseButton::Left, 2, 1},
                          {0, -10, MouseButton::Middle, 1, 2}};
  std::vector<std::string> expected;
  for (int round = 0; round < 3; ++round)
    for (const Click& c : clicks) {
      Point at{middle.x + c.dx + round * 5, middle.y + c.dy};
      ASSERT_TRUE(pointer->MoveTo(at.x, at.y).ok());
      std::string where = " " + std::to_string(c.number) + " " + std::to_string(at.x) + " " + std::to_string(at.y);
      for (int i = 0; i < c.count; ++i) {
        ASSERT_TRUE(pointer->Button(c.button, true).ok());
        ASSERT_TRUE(pointer->Button(c.button, false).ok());
        expected.push_back("button" + where);
        expected.push_back("release" + where);
      }
    }
  WaitForText(0, 500);
  std::vector<std::string> got;
  for (const std::string& e : ClientEvents())
    if (e.rfind("button ", 0) == 0 || e.rfind("release ", 0) == 0) got.push_back(e);
  EXPECT_EQ(got, expected);
}

TEST_F(PointerTest, CursorNamesFollowTheCursorThemesNames) {
  StartClient();
  auto pointer = MakePointer(*m_engine);
  Point middle = ClientMiddle();
  ASSERT_TRUE(pointer->MoveTo(middle.x, middle.y).ok());
  Result<std::string> name = pointer->CursorName();
  ASSERT_TRUE(name.ok()) << name.status.message;
  EXPECT_EQ(name.value, "crIBEAM");
  struct Case {
    const char* xName;
    const char* name;
  } cases[] = {{"left_ptr", "crNORMAL"}, {"default", "crNORMAL"}, {"watch", "crWAIT"},
               {"crosshair", "crCROSS"}, {"hand2", "crHAND"}, {"pointer", "crHAND"},
               {"question_arrow", "crHELP"}, {"sb_h_double_arrow", "crSIZEWE"},
               {"sb_v_double_arrow", "crSIZENS"}, {"fleur", "crSIZEALL"}, {"progress", "crAPPSTARTING"},
               {"not-allowed", "crNO"}, {"", "Unknown Cursor"}, {"pirate", "Unknown Cursor"}};
  for (const Case& c : cases) EXPECT_EQ(CursorNameOf(c.xName), c.name) << c.xName;
}

}  // namespace
}  // namespace tw::platform::x11::testing
