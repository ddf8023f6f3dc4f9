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
  // Loads the picture from the bytes of such a file; false when they hold no picture.
  virtual bool SetIconImage(std::string_view bytes) { return false; }
  // One of the engine's own pictures: 0 its icon, 1 the second frame of its animation.
  virtual void SetEnginePicture(int frame) {}
  // Makes the icon's picture the icon of the engine's windows as well.
  virtual void UseForWindows() {}
  virtual void SetHint(std::string_view hint) = 0;
  virtual std::string Hint() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool Visible() const = 0;
  // Binds a handler to an event of the icon ("OnClick", "OnDblClick", "OnMouseDown", ...);
  // false with the reason when the icon has no such event.
  virtual bool BindEvent(std::string_view event, DialogEventHandler handler, std::string* reason) = 0;
};

}  // namespace tw::platform
