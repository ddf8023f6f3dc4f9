// Dialogs that scripts define, built as Qt windows from their form trees.
#include "platform/qt/dialog_window.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_ui.h"

namespace tw::platform::qt {

std::unique_ptr<DialogWindow> QtUi::CreateDialog(const FormObject& form, const DialogCallbacks& callbacks,
                                                 std::string* reason) {
  if (!EnsureApplication(m_display)) {
    if (reason) *reason = "the display does not answer";
    return nullptr;
  }
  auto dialog = std::make_unique<QtDialog>(this, callbacks);
  if (!dialog->Build(form, reason)) return nullptr;
  return dialog;
}

}  // namespace tw::platform::qt
