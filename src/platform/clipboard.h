// The desktop's clipboard as the clipboard commands see it: plain text and HTML, read and
// replaced as a whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace tw::platform {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The clipboard's plain text in UTF-8; nothing when the clipboard offers no text (empty,
  // only an image, or its owner did not answer).
  virtual Result<std::optional<std::string>> Text() = 0;
  // The clipboard's HTML in UTF-8; nothing when it offers none.
  virtual Result<std::optional<std::string>> Html() = 0;
  // Replaces the clipboard's content with `text`. The content stays on the clipboard after the
  // engine ends, until another program replaces it.
  virtual Status PutText(std::string_view text) = 0;
  // True while another program holds the clipboard open. Desktops without such a state (X11
  // hands the clipboard over as a whole) always say false.
  virtual bool HeldOpen() = 0;
};

}  // namespace tw::platform
