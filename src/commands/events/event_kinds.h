// The kinds of event registration and the rules of the kinds that need no desktop: which key a
// KEY_DOWN names, whether its modifier code holds, the pixel and date/time forms.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tw::events {

enum class EventKind {
  KeyDown,
  WindowOpen,
  WindowNotOpen,
  WindowNewActive,
  FileExists,
  FileNotExists,
  ProcessExists,
  ProcessNotExists,
  MousePos,
  PixelColor,
  Date,
  Time,
  DialogEvent,
  DialogChange,
  Custom,
  Unknown,  // never fires
};

// The kind a registration's type names, compared without regard to case.
EventKind KindOf(std::string_view type);

// The virtual key a KEY_DOWN info names: one character (the low byte of the layout's key for
// it, through `keyScan`) or "VK" in any case followed by a decimal code below 256. Nothing for
// any other text, and for a character no key produces.
std::optional<uint8_t> KeyOfInfo(std::string_view info, const std::function<uint16_t(char32_t)>& keyScan);

// Whether a KEY_DOWN modifier code holds, `down` telling which virtual keys are down: "0" none
// of Shift, Ctrl, Alt and the Win keys; "1" Shift; "2" Ctrl; "3" Alt; "4" Shift+Alt; "5"
// Ctrl+Alt; "6" Shift+Ctrl; "7" Shift+Ctrl+Alt; "8" either Win key. Codes 1 to 8 leave the
// other modifiers free. Any other text never holds.
bool ModifierCodeHolds(std::string_view code, const std::function<bool(uint8_t vk)>& down);

// The point of a PIXEL_COLOR info "x:y"; nothing when either part is not a number.
struct PixelPoint {
  int x = 0, y = 0;
};
std::optional<PixelPoint> PixelPointOf(std::string_view info);

// The colour of a PIXEL_COLOR extra: a decimal number; nothing when it is not one.
std::optional<int64_t> ColourOf(std::string_view extra);

// Today in the DATE form (yyyymmdd) and the time in the TIME form (hhnn, 24-hour).
std::string DateText(const std::tm& local);
std::string TimeText(const std::tm& local);

}  // namespace tw::events
