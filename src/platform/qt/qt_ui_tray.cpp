// The tray icons and pop-up menus of the engine's Qt windows.
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QThread>

#include "platform/qt/qt_application.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/tray_icon.h"

namespace tw::platform::qt {

std::unique_ptr<TrayIcon> QtUi::CreateTrayIcon(std::string* reason) {
  if (!Ready()) return m_console.CreateTrayIcon(reason);
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    if (reason) *reason = "the desktop has no system tray";
    return nullptr;
  }
  return std::make_unique<QtTrayIcon>();
}

// The menu is served by the engine's waiter like a modal box, so the stop key, the event
// watcher and other windows go on while it is open. A caption "-" is a separator line, which
// keeps its place in the numbering.
int QtUi::PopupMenu(int x, int y, const std::vector<std::string>& items) {
  if (!Ready()) return m_console.PopupMenu(x, y, items);
  QMenu menu;
  menu.setObjectName("PopupMenu");
  int chosen = -1;
  for (size_t i = 0; i < items.size(); ++i) {
    const QString caption = QString::fromStdString(items[i]);
    QAction* action = caption == "-" ? menu.addSeparator() : menu.addAction(caption);
    const int index = static_cast<int>(i);
    QObject::connect(action, &QAction::triggered, &menu, [&chosen, index] { chosen = index; });
  }
  NameForAccessibility(&menu);
  menu.popup(QPoint(x, y));
  while (menu.isVisible()) {
    if (waiter()) {
      if (!waiter()(kWaitSliceMs)) {
        menu.close();
        chosen = -1;
        break;
      }
    } else {
      ServeEvents();
      QThread::msleep(5);
    }
  }
  ServeEvents();
  return chosen;
}

}  // namespace tw::platform::qt
