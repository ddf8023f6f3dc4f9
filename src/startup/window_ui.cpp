// The engine's boxes on a display, with Qt loaded on the first box.
#include "startup/window_ui.h"

#include <dlfcn.h>

#include <cstdio>

#include "fileio/trusted_library.h"

namespace tw::startup {

namespace {

constexpr const char* kModuleName = "libtarnwick_qt.so";
using MakeUiFn = platform::Ui* (*)(const char* display);

}  // namespace

WindowUi::WindowUi(std::string display, std::string moduleDir)
    : m_display(std::move(display)), m_moduleDir(std::move(moduleDir)) {}

// Windows still up close with the engine, before the display goes (a private one ends with
// the run). The library stays loaded: Qt is not meant to be unloaded.
WindowUi::~WindowUi() {
  if (!m_qt) return;
  delete m_qt;
  if (m_end) m_end();
}

platform::Ui& WindowUi::Backend() {
  if (!m_tried && !m_display.empty()) {
    m_tried = true;
    std::string error;
    for (const std::string& path : {m_moduleDir + "/" + kModuleName, m_moduleDir + "/../lib/tarnwick/" + kModuleName}) {
      std::string why;
      void* lib = fileio::OpenTrustedLibrary(path, why);
      if (!lib) {
        if (error.empty()) error = why;
        continue;
      }
      if (auto make = reinterpret_cast<MakeUiFn>(::dlsym(lib, "TarnwickMakeQtUi"))) {
        m_qt = make(m_display.c_str());
        m_end = reinterpret_cast<void (*)()>(::dlsym(lib, "TarnwickEndQt"));
        break;
      }
      error = "no entry point in " + path;
    }
    if (!m_qt && error.empty()) error = std::string(kModuleName) + " was not found beside the engine";
    if (!m_qt)
      std::fprintf(stderr, "tarnwick: the engine's windows are not available (%s); boxes print here\n", error.c_str());
  }
  platform::Ui& ui = m_qt ? *m_qt : static_cast<platform::Ui&>(m_console);
  ui.SetWaiter(waiter());
  ui.SetAppTitle(appTitle());
  return ui;
}

platform::BoxAnswer WindowUi::MessageDlg(std::string_view text, platform::BoxType type, unsigned buttons) {
  platform::Ui& ui = Backend();
  // The engine's standard boxes (script errors, the evaluator's messages) shown in a window are
  // also written where the console would have written them, so the standard error of an
  // unattended run records what the person at the screen saw.
  if (m_qt) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  return ui.MessageDlg(text, type, buttons);
}
void WindowUi::PlainMessage(std::string_view text) { Backend().PlainMessage(text); }
void WindowUi::ShowMessage(const platform::MessageRequest& request) { Backend().ShowMessage(request); }
std::optional<std::string> WindowUi::Input(const platform::InputRequest& request) { return Backend().Input(request); }
bool WindowUi::Ask(std::string_view prompt, int timeoutMs) { return Backend().Ask(prompt, timeoutMs); }

std::unique_ptr<platform::DialogWindow> WindowUi::CreateDialog(const platform::FormObject& form,
                                                                 const platform::DialogCallbacks& callbacks,
                                                                 std::string* reason) {
  return Backend().CreateDialog(form, callbacks, reason);
}
std::unique_ptr<platform::TrayIcon> WindowUi::CreateTrayIcon(std::string* reason) {
  return Backend().CreateTrayIcon(reason);
}
int WindowUi::PopupMenu(int x, int y, const std::vector<std::string>& items) {
  return Backend().PopupMenu(x, y, items);
}

void WindowUi::Pump() {
  if (m_qt) m_qt->Pump();
}

bool WindowUi::HasWindows() const { return m_qt && m_qt->HasWindows(); }

}  // namespace tw::startup
