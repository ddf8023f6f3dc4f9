// The kinds of event registration and their desktop-free rules.
#include "commands/events/event_kinds.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "interp/text.h"
#include "interp/variable_store.h"
#include "platform/virtual_keys.h"

namespace tw::events {

using namespace tw::platform;

EventKind KindOf(std::string_view type) {
  static constexpr std::array<std::pair<std::string_view, EventKind>, 15> kKinds{{
      {"KEY_DOWN", EventKind::KeyDown},
      {"WINDOW_OPEN", EventKind::WindowOpen},
      {"WINDOW_NOTOPEN", EventKind::WindowNotOpen},
      {"WINDOW_NEWACTIVE", EventKind::WindowNewActive},
      {"FILE_EXISTS", EventKind::FileExists},
      {"FILE_NOTEXISTS", EventKind::FileNotExists},
      {"PROCESS_EXISTS", EventKind::ProcessExists},
      {"PROCESS_NOTEXISTS", EventKind::ProcessNotExists},
      {"MOUSE_POS", EventKind::MousePos},
      {"PIXEL_COLOR", EventKind::PixelColor},
      {"DATE", EventKind::Date},
      {"TIME", EventKind::Time},
      {"DIALOG_EVENT", EventKind::DialogEvent},
      {"DIALOG_CHANGE", EventKind::DialogChange},
      {"CUSTOM", EventKind::Custom},
  }};
  // The table is scanned in order, and a type that matches no row falls through to Unknown, for
  // which the watcher returns false without testing anything.
  for (const auto& [name, kind] : kKinds)
    if (EqualsNoCase(type, name)) return kind;
  return EventKind::Unknown;
}

namespace {

// A whole decimal number, optional sign, nothing else.
template <class T>
std::optional<T> WholeNumber(std::string_view text) {
  // from_chars takes a minus sign but refuses a plus, so a leading plus is dropped first: "+5"
  // gives 5.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The parse must end exactly at the end of the text. "12a" stops at the "a" and is refused, and
  // a number too large for T fails through ec.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<uint8_t> KeyOfInfo(std::string_view info, const std::function<uint16_t(char32_t)>& keyScan) {
  uint32_t cp = 0;
  // The text counts as one character only when the first decoded one uses all its bytes. "V" is
  // therefore a character, while "VK65" goes on to the code form below.
  if (!info.empty() && DecodeUtf8(info, 0, cp) == info.size()) {
    uint16_t scan = keyScan(static_cast<char32_t>(cp));
    // This test comes before the mask, because the low byte of kNoKey would otherwise pass for a
    // real key.
    if (scan == kNoKey) return std::nullopt;
    return static_cast<uint8_t>(scan & 0xFF);
  }
  if (info.size() > 2 && EqualsNoCase(info.substr(0, 2), "VK")) {
    std::string_view digits = info.substr(2);
    // WholeNumber accepts a sign, so this check is what refuses "VK+65". "VK65" gives 65 and
    // "VK256" fails the range test.
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::optional<unsigned> code = WholeNumber<unsigned>(digits);
    if (!code || *code > 255) return std::nullopt;
    return static_cast<uint8_t>(*code);
  }
  return std::nullopt;
}

bool ModifierCodeHolds(std::string_view code, const std::function<bool(uint8_t vk)>& down) {
  // With the range fixed here, the default branch of the switch can only mean "8". Blanks are not
  // trimmed, so the caller has to do it.
  if (code.size() != 1 || code[0] < '0' || code[0] > '8') return false;
  auto shift = [&] { return down(VK_SHIFT); };
  auto ctrl = [&] { return down(VK_CONTROL); };
  auto alt = [&] { return down(VK_MENU); };
  auto win = [&] { return down(VK_LWIN) || down(VK_RWIN); };
  switch (code[0]) {
    case '0': return !shift() && !ctrl() && !alt() && !win();
    case '1': return shift();
    case '2': return ctrl();
    case '3': return alt();
    case '4': return shift() && alt();
    case '5': return ctrl() && alt();
    case '6': return shift() && ctrl();
    case '7': return shift() && ctrl() && alt();
    default: return win();
  }
}

std::optional<PixelPoint> PixelPointOf(std::string_view info) {
  // The first colon splits the text: "10: 20" gives 10 and 20, while "1:2:3" is refused because
  // "2:3" is not a number.
  size_t colon = info.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::optional<int> x = WholeNumber<int>(TrimBlanks(info.substr(0, colon)));
  std::optional<int> y = WholeNumber<int>(TrimBlanks(info.substr(colon + 1)));
  if (!x || !y) return std::nullopt;
  return PixelPoint{*x, *y};
}

std::optional<int64_t> ColourOf(std::string_view extra) { return WholeNumber<int64_t>(TrimBlanks(extra)); }

std::string DateText(const std::tm& t) {
  char buf[16];
  // tm_year counts from 1900 and tm_mon from 0, so 124, 2, 5 becomes "20240305". The zero padding
  // matters because the watcher compares the result as text.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return buf;
}

std::string TimeText(const std::tm& t) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d%02d", t.tm_hour, t.tm_min);
  return buf;
}

}  // namespace tw::events
