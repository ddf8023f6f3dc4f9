// The stop and pause keys: pressed by another client, they reach the engine's handlers through
// its event pump, whatever the lock keys.
#include <chrono>

#include "desktop/x_desktop_fixture.h"
#include "platform/x11/x11_input.h"

namespace tw::platform::x11::testing {
namespace {

class StopKeysTest : public XDesktopTest {
 protected:
  // Pumps the engine's events like a wait does, until `flag` is set or 5 s passed.
  bool WaitFor(const int& flag, int expected) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (flag < expected && std::chrono::steady_clock::now() < deadline) {
      m_engine->WaitForEvents(100);
      m_engine->Pump();
    }
    return flag >= expected;
  }
  void Press(std::initializer_list<KeySym> keys) {
    for (KeySym k : keys) PersonKey(XKeysymToKeycode(m_person, k), true);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) PersonKey(XKeysymToKeycode(m_person, *it), false);
  }
};

TEST_F(StopKeysTest, ShiftEscapeStopsAndPausePausesWithAnyLockKeyOn) {
  int stops = 0, pauses = 0;
  ASSERT_TRUE(GrabStopAndPauseKeys(*m_engine, [&] { ++stops; }, [&] { ++pauses; }).ok());
  auto keyboard = MakeKeyboard(*m_engine);
  // The keyboard's own requests (its event selection) reach the server before the person types,
  // as they do in a run, where the pump turns before the first line.
  XSync(m_engine->display(), False);
  m_engine->Pump();

  Press({XK_Escape});  // Escape alone is no stop key
  Press({XK_Shift_L, XK_Escape});
  EXPECT_TRUE(WaitFor(stops, 1));
  Press({XK_Pause});
  EXPECT_TRUE(WaitFor(pauses, 1));

  for (KeySym lock : {XK_Num_Lock, XK_Caps_Lock}) {
    Press({lock});
    Press({XK_Shift_L, XK_Escape});
    Press({XK_Pause});
    Press({lock});
  }
  EXPECT_TRUE(WaitFor(stops, 3));
  EXPECT_TRUE(WaitFor(pauses, 3));
  EXPECT_EQ(stops, 3);
  EXPECT_EQ(pauses, 3);
}

TEST_F(StopKeysTest, AGrabHeldByAnotherProgramIsReported) {
  Display* other = XOpenDisplay(nullptr);
  XGrabKey(other, XKeysymToKeycode(other, XK_Pause), 0, DefaultRootWindow(other), False, GrabModeAsync,
           GrabModeAsync);
  XSync(other, False);
  Status s = GrabStopAndPauseKeys(*m_engine, [] {}, [] {});
  XCloseDisplay(other);
  EXPECT_EQ(s.failure, Failure::SystemError);
  EXPECT_NE(s.message.find("another program"), std::string::npos) << s.message;
}

}  // namespace
}  // namespace tw::platform::x11::testing
