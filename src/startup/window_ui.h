// The engine's boxes on a display: Qt is loaded only when the first box is shown, so that a
// script without boxes starts as fast as without Qt. Until then, and when Qt cannot be
// loaded, the console answers.
#pragma once

#include <memory>
#include <string>

#include "fileio/executable_dir.h"
#include "platform/ui.h"

namespace tw::startup {

class WindowUi final : public platform::Ui {
 public:
  // display: the X display the boxes go to (empty: the console only). moduleDir: the folder
  // holding the engine's Qt library (the engine's own folder).
  WindowUi(std::string display, std::string moduleDir);
  ~WindowUi() override;
  platform::BoxAnswer MessageDlg(std::string_view text, platform::BoxType type, unsigned buttons) override;
  void PlainMessage(std::string_view text) override;
  void ShowMessage(const platform::MessageRequest& request) override;
  std::optional<std::string> Input(const platform::InputRequest& request) override;
  bool Ask(std::string_view prompt, int timeoutMs) override;
  std::unique_ptr<platform::DialogWindow> CreateDialog(const platform::FormObject& form,
                                                       const platform::DialogCallbacks& callbacks,
                                                       std::string* reason) override;
  std::unique_ptr<platform::TrayIcon> CreateTrayIcon(std::string* reason) override;
  int PopupMenu(int x, int y, const std::vector<std::string>& items) override;
  void Pump() override;
  bool HasWindows() const override;

 private:
  // The backend for the next box, loading Qt the first time a display is there.
  platform::Ui& Backend();
  std::string m_display;
  std::string m_moduleDir;
  bool m_tried = false;
  platform::Ui* m_qt = nullptr;  // owned
  void (*m_end)() = nullptr;     // ends the Qt application
  platform::ConsoleUi m_console;
};

// The folder of the running executable.
using fileio::ExecutableDir;

}  // namespace tw::startup
