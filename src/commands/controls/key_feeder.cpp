// Feeding keys and text into one control: focus it, then type through the desktop's keyboard.
#include "commands/controls/key_feeder.h"

#include <unistd.h>

#include <chrono>

#include "commands/input/key_primitives.h"
#include "interp/engine.h"

namespace tw::controls {

namespace {

// How long the window manager may take to give an activated window the focus.
constexpr int64_t kFocusWaitMs = 1000;
// How long a program gets to take in the keys of a feed.
constexpr int64_t kSettleMs = 100;

}  // namespace

KeyFeeder::~KeyFeeder() {
  if (!Feeding()) return;
  try {
    EndFeed();
  } catch (const KeyFeederError& err) {
    m_engine.LogStep(err.what());
  }
}

void KeyFeeder::Precondition(const char* routine, const char* text) {
  sErrMsg = text;
  throw KeyFeederError(std::string("Routine ") + routine + ": Precondition violated: " + text + ".");
}

void KeyFeeder::RequireFeed(const char* routine) {
  if (!Feeding()) Precondition(routine, "BeginFeed was not called.");
}

void KeyFeeder::BeginFeed(uint64_t target) {
  sErrMsg.clear();
  platform::Desktop& desktop = m_engine.desktop();
  platform::Accessibility& acc = desktop.accessibility();
  platform::Windows& windows = desktop.windows();
  const bool object = platform::IsAccessibleHandle(target);
  platform::WindowHandle window = 0;
  if (object) {
    if (!acc.Describe(target, 0).ok()) Precondition("KeyFeeder.BeginFeed", "The window handle is not valid.");
    window = acc.WindowOf(target).value;
  } else {
    if (target == 0 || !windows.Exists(target)) Precondition("KeyFeeder.BeginFeed", "The window handle is not valid.");
    window = target;
  }
  if (Feeding()) {
    sErrMsg = "A feed is already in progress.";
    throw KeyFeederError(sErrMsg);
  }
  auto fail = [&](const platform::Status& s) {
    sErrMsg = "BeginFeed could not attach to the target thread.\r\nSystem error code $" +
              std::to_string(static_cast<int>(s.failure)) + ": " + s.message;
    throw KeyFeederError(sErrMsg);
  };
  if (window != 0) {
    auto proc = windows.Process(window);
    m_otherProcess = !proc.ok() || proc.value.pid != static_cast<uint32_t>(getpid());
    if (windows.Foreground() != window) {
      if (platform::Status s = windows.Activate(window); !s.ok()) fail(s);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFocusWaitMs);
      while (windows.Foreground() != window && std::chrono::steady_clock::now() < deadline && !m_engine.StopRequested()) {
        m_engine.VRWait(10);
      }
    }
  } else {
    m_otherProcess = true;
  }
  if (object) {
    if (platform::Status s = acc.GrabFocus(target); !s.ok()) fail(s);
  }
  m_target = target;
}

void KeyFeeder::EndFeed() {
  RequireFeed("KeyFeeder.EndFeed");
  // The keys travel through the X server to the program; a moment lets it take them in before
  // the script reads the control back.
  m_engine.VRWait(kSettleMs);
  m_target = 0;
  m_otherProcess = false;
}

bool KeyFeeder::PostKey(uint8_t vk, KeyOperation op, uint8_t shift, bool special) {
  RequireFeed("KeyFeeder.PostKey");
  platform::Keyboard& kb = m_engine.desktop().keyboard();
  shift &= kFeedShift | kFeedAlt | kFeedCtrl;
  bool ok = true;
  if (op == KeyOperation::KeyClick) {
    ok = input::TypeVirtualKey(kb, vk, shift, special).ok();
  } else {
    // The modifiers are held only around this one event, so nothing stays pressed.
    const uint8_t mods[] = {platform::VK_CONTROL, platform::VK_SHIFT, platform::VK_MENU};
    const uint8_t bits[] = {kFeedCtrl, kFeedShift, kFeedAlt};
    const uint32_t extended = special ? uint32_t{platform::kKeyExtended} : 0u;
    for (int i = 0; i < 3; ++i) {
      if (shift & bits[i]) ok = ok && kb.SendKeyEvent(mods[i], kb.ScanCode(mods[i]), 0).ok();
    }
    const uint32_t up = op == KeyOperation::KeyUp ? uint32_t{platform::kKeyUp} : 0u;
    ok = ok && kb.SendKeyEvent(vk, kb.ScanCode(vk), extended | up).ok();
    for (int i = 2; i >= 0; --i) {
      if (shift & bits[i]) ok = kb.SendKeyEvent(mods[i], kb.ScanCode(mods[i]), platform::kKeyUp).ok() && ok;
    }
  }
  m_engine.ProcessMessages();
  return ok;
}

bool KeyFeeder::SendText(std::string_view text, bool useChars, bool stripLinefeeds) {
  RequireFeed("KeyFeeder.SendText");
  std::string typed;
  typed.reserve(text.size());
  for (char c : text) {
    if (c == '\n' && stripLinefeeds) continue;
    typed += c;
  }
  return input::SendJustText(m_engine, typed, 0, useChars).ok();
}

}  // namespace tw::controls
