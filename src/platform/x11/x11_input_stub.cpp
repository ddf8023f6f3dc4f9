// Stand-ins for the X11 keyboard and pointer until their implementation is linked: weak
// definitions, so the real ones replace them at link time. Every call says it is not built.
#include "platform/x11/x11_input.h"

namespace tw::platform::x11 {

namespace {

Status NotBuilt() { return Status::Fail(Failure::Unsupported, "the X11 keyboard and pointer are not built yet"); }

class MissingKeyboard final : public Keyboard {
 public:
  Status SendKeyEvent(uint8_t, uint8_t, uint32_t) override { return NotBuilt(); }
  Status TypeAltCode(uint32_t) override { return NotBuilt(); }
  Status TypeUnicodeChar(char32_t) override { return NotBuilt(); }
  uint16_t KeyScan(char32_t) override { return kNoKey; }
  uint8_t ScanCode(uint8_t) override { return 0; }
  uint16_t KeyState(uint8_t) override { return 0; }
  Status BlockInput(bool) override { return NotBuilt(); }
  void ReleaseHeldKeys() override {}
};

class MissingPointer final : public Pointer {
 public:
  Status MoveTo(int, int) override { return NotBuilt(); }
  Result<Point> Position() override { return Result<Point>::Fail(NotBuilt()); }
  Status Button(MouseButton, bool) override { return NotBuilt(); }
  bool ButtonsSwapped() override { return false; }
  Result<std::string> CursorName() override { return Result<std::string>::Fail(NotBuilt()); }
  Result<Size> ScreenSize() override { return Result<Size>::Fail(NotBuilt()); }
};

}  // namespace

__attribute__((weak)) std::unique_ptr<Keyboard> MakeKeyboard(Connection&) {
  return std::make_unique<MissingKeyboard>();
}

__attribute__((weak)) std::unique_ptr<Pointer> MakePointer(Connection&) { return std::make_unique<MissingPointer>(); }

__attribute__((weak)) Status GrabStopAndPauseKeys(Connection&, std::function<void()>, std::function<void()>) {
  return NotBuilt();
}

}  // namespace tw::platform::x11
