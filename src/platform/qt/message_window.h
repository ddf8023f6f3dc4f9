// The message window of Message and MessageModal: a time stamp, the text, one OK button.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace tw::platform::qt {

class MessageWindow final : public QDialog {
 public:
  explicit MessageWindow(const QString& appTitle);
  // Puts the text in and stamps the time it came.
  void SetText(const QString& text);
  QString Text() const;
  // Keeps the window above the others (the window manager's "above" state).
  void SetStayOnTop(bool on);

 private:
  QLabel* m_dateTime;
  QPlainTextEdit* m_text;
};

}  // namespace tw::platform::qt
