// Blocking input: the person's physical devices are grabbed while the engine's XTest input keeps
// working, and the grab ends with BlockInput(false) and with the engine process, however it ends.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "desktop/x_desktop_fixture.h"
#include "platform/x11/x11_input.h"

namespace tw::platform::x11::testing {
namespace {

class BlockInputTest : public XDesktopTest {
 protected:
  // The physical (non-XTest) slave keyboards and pointers of the server. A slave held by an
  // XInput 2 grab is listed as floating while the grab lasts, so floating slaves count too.
  std::vector<int> PhysicalDevices() {
    // XInput 2 requests need the version said first, or the server answers as to an old client.
    int major = 2, minor = 0;
    XIQueryVersion(m_person, &major, &minor);
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(m_person, XIAllDevices, &count);
    std::vector<int> ids;
    for (int i = 0; i < count; ++i)
      if ((devices[i].use == XISlaveKeyboard || devices[i].use == XISlavePointer ||
           devices[i].use == XIFloatingSlave) &&
          !std::strstr(devices[i].name, "XTEST"))
        ids.push_back(devices[i].deviceid);
    XIFreeDeviceInfo(devices);
    return ids;
  }
  // How many of the physical devices another client (a new connection) cannot grab because
  // someone holds them.
  int GrabbedElsewhere() {
    Display* other = XOpenDisplay(nullptr);
    int major = 2, minor = 0;
    XIQueryVersion(other, &major, &minor);
    int held = 0;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{0, static_cast<int>(sizeof bits), bits};
    for (int id : PhysicalDevices()) {
      mask.deviceid = id;
      int rc = XIGrabDevice(other, id, DefaultRootWindow(other), CurrentTime, kXNone, XIGrabModeAsync,
                            XIGrabModeAsync, False, &mask);
      if (rc == AlreadyGrabbed) ++held;
    }
    XCloseDisplay(other);
    return held;
  }
  // A child process that blocks input with its own connection, then waits to be killed.
  pid_t StartBlockingChild() {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      std::string error;
      auto connection = Connection::Open(nullptr, error);
      auto keyboard = connection ? MakeKeyboard(*connection) : nullptr;
      char ok = keyboard && keyboard->BlockInput(true).ok() ? '1' : '0';
      if (write(ready[1], &ok, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char ok = 0;
    EXPECT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    EXPECT_EQ(ok, '1');
    return pid;
  }
};

TEST_F(BlockInputTest, PhysicalDevicesAreGrabbedWhileTheEnginesInputStillWorks) {
  int physical = static_cast<int>(PhysicalDevices().size());
  ASSERT_GT(physical, 0) << "the X server has no physical devices to block";
  StartClient();
  auto keyboard = MakeKeyboard(*m_engine);
  ASSERT_EQ(GrabbedElsewhere(), 0);
  ASSERT_TRUE(keyboard->BlockInput(true).ok());
  EXPECT_EQ(GrabbedElsewhere(), physical);
  TypeText(*keyboard, U"still typing é");
  EXPECT_EQ(WaitForText(Utf8(U"still typing é").size(), 5000), Utf8(U"still typing é"));
  auto pointer = MakePointer(*m_engine);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(m_person, m_clientWindow, DefaultRootWindow(m_person), 200, 150, &x, &y, &child);
  ASSERT_TRUE(pointer->MoveTo(x, y).ok());
  ASSERT_TRUE(pointer->Button(MouseButton::Left, true).ok());
  ASSERT_TRUE(pointer->Button(MouseButton::Left, false).ok());
  WaitForText(0, 300);
  std::vector<std::string> events = ClientEvents();
  std::string click = "button 1 " + std::to_string(x) + " " + std::to_string(y);
  EXPECT_NE(std::find(events.begin(), events.end(), click), events.end()) << click;
  ASSERT_TRUE(keyboard->BlockInput(false).ok());
  EXPECT_EQ(GrabbedElsewhere(), 0);
  // The keyboard going away unblocks too.
  ASSERT_TRUE(keyboard->BlockInput(true).ok());
  keyboard.reset();
  EXPECT_EQ(GrabbedElsewhere(), 0);
}

// A device another program holds cannot be blocked: the block fails and holds nothing.
TEST_F(BlockInputTest, ADeviceHeldElsewhereMakesTheBlockFail) {
  std::vector<int> physical = PhysicalDevices();
  ASSERT_FALSE(physical.empty());
  Display* holder = XOpenDisplay(nullptr);
  int major = 2, minor = 0;
  XIQueryVersion(holder, &major, &minor);
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XIEventMask mask{physical[0], static_cast<int>(sizeof bits), bits};
  ASSERT_EQ(XIGrabDevice(holder, physical[0], DefaultRootWindow(holder), CurrentTime, kXNone, XIGrabModeAsync,
                         XIGrabModeAsync, False, &mask),
            Success);
  auto keyboard = MakeKeyboard(*m_engine);
  Status s = keyboard->BlockInput(true);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.failure, Failure::SystemError);
  XCloseDisplay(holder);
  EXPECT_EQ(GrabbedElsewhere(), 0);
}

TEST_F(BlockInputTest, TheBlockEndsWithTheEngineProcessWhateverKillsIt) {
  int physical = static_cast<int>(PhysicalDevices().size());
  ASSERT_GT(physical, 0);
  for (int sig : {SIGTERM, SIGKILL}) {
    pid_t child = StartBlockingChild();
    EXPECT_EQ(GrabbedElsewhere(), physical) << strsignal(sig);
    kill(child, sig);
    waitpid(child, nullptr, 0);
    // The server notices the closed connection at once, but give it a moment.
    int held = physical;
    for (int i = 0; i < 50 && held; ++i) {
      held = GrabbedElsewhere();
      if (held) usleep(20000);
    }
    EXPECT_EQ(held, 0) << strsignal(sig);
  }
}

}  // namespace
}  // namespace tw::platform::x11::testing
