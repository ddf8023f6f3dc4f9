// A fixture for tests of the X11 backend on the private X server of with_x.sh: the engine's
// connection, a second connection standing for the person at the desktop, and the keylog client.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/x11/x11_connection.h"

namespace tw::platform::x11::testing {

std::string Utf8(const std::u32string& text);

class XDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the keylog client and waits until it has the keyboard focus.
  void StartClient();
  void StopClient();
  // Waits until the client has shown at least `bytes` bytes of text (or `timeoutMs` passed),
  // then a little longer so that extra characters would show too; returns the text.
  std::string WaitForText(size_t bytes, int timeoutMs);
  std::vector<std::string> ClientEvents();

  // Types `text` as the typing command does: a character's layout key with the modifiers its
  // key scan asks for, otherwise the character itself; events are pumped between characters.
  void TypeText(Keyboard& keyboard, const std::u32string& text);

  // The person's key through the person's connection (XTest).
  void PersonKey(unsigned keycode, bool down);

  std::unique_ptr<Connection> m_engine;
  Display* m_person = nullptr;
  std::string m_dir;
  pid_t m_client = -1;
  unsigned long m_clientWindow = 0;
};

}  // namespace tw::platform::x11::testing
