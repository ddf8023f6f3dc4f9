// An icon of the engine in the notification area: QSystemTrayIcon, with the mouse events of the
// icon's own window when the tray embeds one (XEmbed trays).
#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "platform/tray.h"

class QSystemTrayIcon;
class QObject;

namespace tw::platform::qt {

class QtTrayIcon final : public TrayIcon {
 public:
  QtTrayIcon();
  ~QtTrayIcon() override;
  bool SetIconFile(const std::string& path) override;
  bool SetIconImage(std::string_view bytes) override;
  void SetEnginePicture(int frame) override;
  void UseForWindows() override;
  void SetHint(std::string_view hint) override;
  std::string Hint() const override;
  void SetVisible(bool visible) override;
  bool Visible() const override;
  bool BindEvent(std::string_view event, DialogEventHandler handler, std::string* reason) override;

  // The icon's own window in an XEmbed tray (nothing while hidden, or with a StatusNotifier tray).
  QWidget* TrayWindow() const { return m_trayWindow; }
  // An event of the icon: its handler runs once the event's delivery is over, so that a handler
  // may remove the icon.
  void Fire(const std::string& event, DialogEventArgs args);
  bool HasTrayWindow() const { return !m_trayWindow.isNull(); }

 private:
  void SetPicture(const QIcon& picture);
  std::unique_ptr<QSystemTrayIcon> m_icon;
  QIcon m_picture;
  std::string m_hint;
  QPointer<QWidget> m_trayWindow;
  std::map<std::string, DialogEventHandler> m_handlers;  // by upper-cased event name
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The engine's own pictures, drawn (no files needed): frame 0 its icon, frame 1 the second
// frame of its animation.
QIcon EnginePicture(int frame);

// The pictures of an image file's bytes (every size an icon file holds); null when none.
QIcon PictureFromBytes(const QByteArray& bytes);

}  // namespace tw::platform::qt
