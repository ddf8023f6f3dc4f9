// The fixture of the X11 backend's tests.
#include "desktop/x_desktop_fixture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

// Types into a separate keylog process and reads back what it received through two files in a
// temporary directory. Two X connections keep the roles apart: m_engine serves the code under
// test, m_person acts as the user at the keyboard. StartClient has to succeed before text is
// typed, because it returns only when the client reports that it is ready.
extern char** environ;

namespace tw::platform::x11::testing {

namespace {
// A file that doesn't exist yet reads as empty, so the polling loops can start before the client
// has created it.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

std::string Utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // é (0xE9) becomes C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // 😀 (0x1F600) becomes F0 9F 98 80.
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void XDesktopTest::SetUp() {
  ASSERT_NE(getenv("DISPLAY"), nullptr) << "run through tests/desktop/with_x.sh";
  std::string error;
  m_engine = Connection::Open(nullptr, error);
  ASSERT_TRUE(m_engine) << error;
  m_person = XOpenDisplay(nullptr);
  ASSERT_NE(m_person, nullptr);
  char dir[] = "/tmp/tw-desktop.XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // Set only once the directory exists, so TearDown removes nothing after an early failure.
  m_dir = dir;
}

void XDesktopTest::TearDown() {
  // The client goes first, as it may still write to the files; rmdir needs the directory empty.
  StopClient();
  if (m_person) XCloseDisplay(m_person);
  m_engine.reset();
  if (!m_dir.empty()) {
    unlink((m_dir + "/text").c_str());
    unlink((m_dir + "/events").c_str());
    rmdir(m_dir.c_str());
  }
}

void XDesktopTest::StartClient() {
  std::string text = m_dir + "/text", events = m_dir + "/events";
  const char* argv[] = {KEYLOG_CLIENT, text.c_str(), events.c_str(), nullptr};
  ASSERT_EQ(posix_spawn(&m_client, KEYLOG_CLIENT, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string log = ReadAll(events);
    // "ready 123" at the very start of the log gives window 123.
    if (log.rfind("ready ", 0) == 0) {
      m_clientWindow = std::stoul(log.substr(6));
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  FAIL() << "the keylog client did not get the focus";
}

void XDesktopTest::StopClient() {
  // Besides allowing repeated calls, this keeps kill away from -1, which would signal every
  // process it may reach.
  if (m_client <= 0) return;
  kill(m_client, SIGTERM);
  waitpid(m_client, nullptr, 0);
  m_client = -1;
}

std::string XDesktopTest::WaitForText(size_t bytes, int timeoutMs) {
  std::string path = m_dir + "/text";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (ReadAll(path).size() < bytes && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The extra pause lets surplus characters show up, which a return at the expected size would
  // miss. After a time-out the caller gets whatever has arrived.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return ReadAll(path);
}

std::vector<std::string> XDesktopTest::ClientEvents() {
  std::vector<std::string> lines;
  std::istringstream in(ReadAll(m_dir + "/events"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void XDesktopTest::TypeText(Keyboard& keyboard, const std::u32string& text) {
  for (char32_t ch : text) {
    m_engine->Pump();
    uint16_t scan = keyboard.KeyScan(ch);
    if (scan == kNoKey) {
      Status s = keyboard.TypeUnicodeChar(ch);
      ASSERT_TRUE(s.ok()) << s.message;
      continue;
    }
    // The low byte is the key and the high byte the modifiers: '!' splits into '1' and kScanShift.
    // kNoKey must be sorted out before this.
    auto vk = static_cast<uint8_t>(scan & 0xFF);
    bool shift = (scan >> 8) & kScanShift;
    if (shift) ASSERT_TRUE(keyboard.SendKeyEvent(VK_SHIFT, keyboard.ScanCode(VK_SHIFT), 0).ok());
    ASSERT_TRUE(keyboard.SendKeyEvent(vk, keyboard.ScanCode(vk), 0).ok());
    ASSERT_TRUE(keyboard.SendKeyEvent(vk, keyboard.ScanCode(vk), kKeyUp).ok());
    if (shift) ASSERT_TRUE(keyboard.SendKeyEvent(VK_SHIFT, keyboard.ScanCode(VK_SHIFT), kKeyUp).ok());
  }
}

void XDesktopTest::PersonKey(unsigned keycode, bool down) {
  XTestFakeKeyEvent(m_person, keycode, down ? True : False, CurrentTime);
  // Waits until the server has handled the key, so later typing on the other connection meets it
  // already pressed or released.
  XSync(m_person, False);
}

}  // namespace tw::platform::x11::testing
