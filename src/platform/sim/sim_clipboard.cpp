// The simulated desktop's clipboard: the text and HTML of the description's [clipboard] section,
// replaced by what the script puts there. Putting is recorded as an action.
#include "platform/sim/simulated_desktop.h"

namespace tw::platform::sim {

Result<std::optional<std::string>> SimulatedDesktop::Text() {
  return Result<std::optional<std::string>>::Of(m_clipboardText);
}

Result<std::optional<std::string>> SimulatedDesktop::Html() {
  return Result<std::optional<std::string>>::Of(m_clipboardHtml);
}

Status SimulatedDesktop::PutText(std::string_view text) {
  m_clipboardText = std::string(text);
  m_clipboardHtml.reset();
  Record("clipboard put " + std::to_string(text.size()) + " bytes");
  return Status::Ok();
}

bool SimulatedDesktop::HeldOpen() { return false; }

}  // namespace tw::platform::sim
