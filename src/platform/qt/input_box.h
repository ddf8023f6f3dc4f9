// The input box of Input: a prompt, a line to type in, a browse button, OK and Cancel.
#pragma once

#include <QDialog>

#include "platform/ui.h"

class QLineEdit;

namespace tw::platform::qt {

class InputBox final : public QDialog {
 public:
  InputBox(const QString& appTitle, const InputRequest& request);
  QString Text() const;

 private:
  void Browse();
  QLineEdit* m_edit;
  int m_browseType;
};

}  // namespace tw::platform::qt
