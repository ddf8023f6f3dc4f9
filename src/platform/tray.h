// Icons of the engine in the desktop's notification area, and their events.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/dialogs.h"

namespace tw::platform {

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // Loads the picture from a file (.ico, .png, ...); false when it cannot be read.
  virtual bool SetIconFile(const std::string& path) = 0;
  virtual void SetHint(std::string_view hint) = 0;
  virtual std::string Hint() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool Visible() const = 0;
  // Binds a handler to an event of the icon ("OnClick", "OnDblClick", "OnMouseDown", ...);
  // false with the reason when the icon has no such event.
  virtual bool BindEvent(std::string_view event, DialogEventHandler handler, std::string* reason) = 0;
};

}  // namespace tw::platform
