// Reading JSON that a browser sends, with bounded nesting.
#include "commands/browser/bounded_json.h"

namespace tw::browser {

nlohmann::json ParseBoundedJson(std::string_view text, bool& tooDeep) {
  tooDeep = false;
  using Event = nlohmann::json::parse_event_t;
  auto keep = [&tooDeep](int depth, Event event, nlohmann::json&) {
    if ((event == Event::object_start || event == Event::array_start) && depth >= kMaxJsonDepth) {
      tooDeep = true;
      return false;
    }
    return true;
  };
  return nlohmann::json::parse(text.begin(), text.end(), keep, false);
}

}  // namespace tw::browser
