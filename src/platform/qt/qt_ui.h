// The engine's boxes as Qt windows on the display: message windows, the input box, questions
// and the standard message boxes of the interpreter.
#pragma once

#include <QPointer>
#include <functional>
#include <string>

#include "platform/ui.h"

class QWidget;

namespace tw::platform::qt {

class MessageWindow;

class QtUi final : public Ui {
 public:
  // The application is created on the given display with the first box.
  explicit QtUi(std::string display);
  BoxAnswer MessageDlg(std::string_view text, BoxType type, unsigned buttons) override;
  void PlainMessage(std::string_view text) override;
  void ShowMessage(const MessageRequest& request) override;
  std::optional<std::string> Input(const InputRequest& request) override;
  bool Ask(std::string_view prompt, int timeoutMs) override;
  std::unique_ptr<TrayIcon> CreateTrayIcon(std::string* reason) override;
  int PopupMenu(int x, int y, const std::vector<std::string>& items) override;
  std::unique_ptr<DialogWindow> CreateDialog(const FormObject& form, const DialogCallbacks& callbacks,
                                             std::string* reason) override;
  void Pump() override;
  bool HasWindows() const override;

  // The standard box, with a time-out that answers Yes when timeoutMs > 0.
  BoxAnswer StandardBox(std::string_view text, BoxType type, unsigned buttons, int timeoutMs);

 private:
  bool Ready();
  // Shows the window application-modal and serves events until it is closed; a stop of the
  // engine closes it.
  void RunModal(QWidget* window);
  void Place(QWidget* window, const MessageRequest& request, bool keepPlace);
  std::string m_display;
  ConsoleUi m_console;  // when the application cannot start
  QPointer<MessageWindow> m_shared;
  bool m_sharedModal = false;
};

}  // namespace tw::platform::qt
