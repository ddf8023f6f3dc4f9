// The engine's one Qt application, created on the first window the engine shows itself.
#include "platform/qt/qt_application.h"

#include <QApplication>
#include <QWidget>
#include <xcb/xcb.h>

namespace tw::platform::qt {

namespace {

// QApplication keeps references to its arguments for its whole life.
int g_argc = 1;
char g_arg0[] = "tarnwick";
char g_argDisplay[] = "-display";
std::string g_display;
char* g_argv[4] = {g_arg0, nullptr, nullptr, nullptr};
QApplication* g_app = nullptr;

}  // namespace

bool EnsureApplication(const std::string& display) {
  if (g_app) return true;
  if (display.empty() && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return false;
  if (!display.empty()) {
    // Qt ends the process when its display does not answer; a test connection first.
    xcb_connection_t* probe = xcb_connect(display.c_str(), nullptr);
    const bool answers = probe && xcb_connection_has_error(probe) == 0;
    if (probe) xcb_disconnect(probe);
    if (!answers) return false;
    g_display = display;
    g_argv[1] = g_argDisplay;
    g_argv[2] = g_display.data();
    g_argc = 3;
  }
  g_app = new QApplication(g_argc, g_argv);  // lives until the process ends
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName("Tarnwick");
  return true;
}

void EndApplication() {
  if (!g_app) return;
  for (QWidget* w : QApplication::topLevelWidgets()) w->deleteLater();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  delete g_app;
  g_app = nullptr;
}

bool ApplicationRunning() { return g_app != nullptr; }

void ServeEvents() {
  if (!g_app) return;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void NameForAccessibility(QWidget* root) {
  if (!root) return;
  if (!root->objectName().isEmpty()) root->setAccessibleName(root->objectName());
  for (QWidget* child : root->findChildren<QWidget*>())
    if (!child->objectName().isEmpty()) child->setAccessibleName(child->objectName());
}

}  // namespace tw::platform::qt
