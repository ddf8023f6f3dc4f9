// Feeding keys and text into one control or window: the target gets the keyboard focus (its
// window is activated, the object grabs the focus) and the keys go through the desktop's
// keyboard, since X11 has no way to post key events into one window that applications trust.
// Used by ObjectSendText and ObjectSendKeys.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tw {
class Engine;
}

namespace tw::controls {

// A failed precondition or step; what() is for the log, KeyFeeder::sErrMsg is what scripts see.
class KeyFeederError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class KeyOperation { KeyDown, KeyUp, KeyClick };

// Shift-state bits of PostKey (the same as the key primitives' ShiftState for the first three).
enum FeederShift : uint8_t { kFeedShift = 1, kFeedAlt = 2, kFeedCtrl = 4 };

class KeyFeeder {
 public:
  explicit KeyFeeder(Engine& e) : m_engine(e) {}
  // Ends an open feed; a failure there is logged, never thrown.
  ~KeyFeeder();
  KeyFeeder(const KeyFeeder&) = delete;
  KeyFeeder& operator=(const KeyFeeder&) = delete;

  // Opens a feed into `target` (an accessible object's handle or a top-level window's handle) and
  // gives it the keyboard focus. Throws KeyFeederError: "The window handle is not valid." for a
  // handle that names nothing, "A feed is already in progress." while a feed is open, "BeginFeed
  // could not attach to the target thread." with the reason when the target does not take the
  // focus.
  void BeginFeed(uint64_t target);
  // Closes the feed; throws "BeginFeed was not called." without one.
  void EndFeed();
  // One key (virtual-key code) with the modifiers of `shift` held around it; `special` sends it
  // as an extended key. False when the keyboard refused an event.
  bool PostKey(uint8_t vk, KeyOperation op, uint8_t shift, bool special);
  // Types `text` as characters (line feeds left out with `stripLinefeeds`). With `useChars` the
  // characters arrive exactly as written, whatever Caps Lock says; without, as key presses.
  bool SendText(std::string_view text, bool useChars, bool stripLinefeeds);

  bool IsOtherProcess() const { return m_otherProcess; }
  bool Feeding() const { return m_target != 0; }

  std::string sErrMsg;  // the last error's text

 private:
  [[noreturn]] void Precondition(const char* routine, const char* text);
  void RequireFeed(const char* routine);

  Engine& m_engine;
  uint64_t m_target = 0;
  bool m_otherProcess = false;
};

}  // namespace tw::controls
