// The engine's own message boxes, behind one interface: a Qt backend shows real boxes, the
// console backend prints their text on standard error and answers at once.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tw::platform {

enum class BoxType { Information, Warning, Error, Confirmation, Custom };

// Button sets, combined with |.
enum BoxButton : unsigned {
  kButtonOK = 1u << 0,
  kButtonCancel = 1u << 1,
  kButtonAbort = 1u << 2,
  kButtonRetry = 1u << 3,
  kButtonIgnore = 1u << 4,
  kButtonYes = 1u << 5,
  kButtonNo = 1u << 6,
};

enum class BoxAnswer { OK, Cancel, Abort, Retry, Ignore, Yes, No, None };

class Ui {
 public:
  virtual ~Ui() = default;
  // Shows a box with the given buttons and returns the button chosen.
  virtual BoxAnswer MessageDlg(std::string_view text, BoxType type, unsigned buttons) = 0;
  // The platform's plain message box (one OK button, no icon).
  virtual void PlainMessage(std::string_view text) = 0;
};

// Without a display: every box prints its text on standard error (or the given stream) and is
// answered with the default continuation: OK when offered, otherwise No, otherwise Cancel.
class ConsoleUi final : public Ui {
 public:
  explicit ConsoleUi(std::FILE* err = stderr) : m_err(err) {}
  BoxAnswer MessageDlg(std::string_view text, BoxType type, unsigned buttons) override;
  void PlainMessage(std::string_view text) override;

 private:
  std::FILE* m_err;
};

}  // namespace tw::platform
