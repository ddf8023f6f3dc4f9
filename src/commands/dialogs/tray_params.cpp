// The pure rules of the tray and pop-up menu commands.
#include "commands/dialogs/tray_params.h"

#include <cmath>
#include <cstdlib>

#include "interp/text.h"

namespace tw::dialogs {

// Turns the text parameters of tray and menu commands into values, keeps the list of accepted tray
// events and words the event error; nothing here holds state.
std::optional<bool> ParseBoolean(std::string_view text) {
  std::string t(TrimBlanks(text));
  if (t.empty()) return std::nullopt;
  const std::string upper = UpperAscii(t);
  if (upper == "TRUE") return true;
  if (upper == "FALSE") return false;
  // A number, with "." as its decimal separator; hexadecimal and words are no numbers here.
  if (upper.find_first_of("XPN") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // The number must use up the whole text: "0.5" is true and "0" false, but "2abc" gives no value.
  if (end != t.c_str() + t.size() || std::isnan(v)) return std::nullopt;
  return v != 0;
}

std::vector<std::string> SplitMenuItems(std::string_view text) {
  std::vector<std::string> items;
  // Empty text means no menu items, yet empty items between or after semicolons are kept: "a;;b"
  // gives three, so b has index 2.
  if (text.empty()) return items;
  size_t from = 0;
  while (true) {
    const size_t semi = text.find(';', from);
    items.emplace_back(text.substr(from, semi == std::string_view::npos ? std::string_view::npos : semi - from));
    if (semi == std::string_view::npos) break;
    from = semi + 1;
  }
  return items;
}

bool IsTrayEvent(std::string_view event) {
  // Case and surrounding blanks do not matter: " onclick " is accepted.
  const std::string e = UpperAscii(TrimBlanks(event));
  for (const char* name : {"ONCLICK", "ONDBLCLICK", "ONMOUSEDOWN", "ONMOUSEUP", "ONMOUSEMOVE", "ONBALLOONCLICK",
                           "ONANIMATE"})
    if (e == name) return true;
  return false;
}

std::string EventErrorText(std::string_view event, std::string_view reason) {
  return "Error creating event: " + std::string(event) + ". " + std::string(reason);
}

}  // namespace tw::dialogs
