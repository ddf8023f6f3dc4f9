// Message boxes without a display: their text goes to standard error.
#include "platform/ui.h"

namespace tw::platform {

BoxAnswer ConsoleUi::MessageDlg(std::string_view text, BoxType, unsigned buttons) {
  std::fwrite(text.data(), 1, text.size(), m_err);
  std::fputc('\n', m_err);
  std::fflush(m_err);
  if (buttons & kButtonOK) return BoxAnswer::OK;
  if (buttons & kButtonNo) return BoxAnswer::No;
  if (buttons & kButtonCancel) return BoxAnswer::Cancel;
  if (buttons & kButtonIgnore) return BoxAnswer::Ignore;
  return BoxAnswer::None;
}

void ConsoleUi::PlainMessage(std::string_view text) { MessageDlg(text, BoxType::Information, kButtonOK); }

}  // namespace tw::platform
