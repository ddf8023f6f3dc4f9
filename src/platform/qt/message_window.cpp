// The message window of Message and MessageModal: a time stamp, the text, one OK button.
#include "platform/qt/message_window.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/qt_application.h"

namespace tw::platform::qt {

// Builds a window that stacks a time label, a read-only text area and a centred button, and that
// deletes itself once closed. The constructor makes the widgets which the later calls fill and
// read, so the text can be replaced while the window stays up. Code that holds on to the window
// past its closing needs a guarded pointer.
MessageWindow::MessageWindow(const QString& appTitle) {
  setObjectName("frmMessage");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(appTitle + " Message");
  setSizeGripEnabled(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  m_dateTime = new QLabel(this);
  m_dateTime->setObjectName("lblDateTime");
  m_dateTime->setContentsMargins(6, 6, 6, 0);
  m_dateTime->setFixedHeight(25);
  layout->addWidget(m_dateTime);

  m_text = new QPlainTextEdit(this);
  m_text->setObjectName("txtMsgText");
  m_text->setReadOnly(true);
  m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_text->setBackgroundRole(QPalette::Button);
  auto* middle = new QVBoxLayout();
  middle->setContentsMargins(6, 6, 6, 6);
  middle->addWidget(m_text);
  layout->addLayout(middle, 1);

  // The button stays centred in its strip whatever the window's size.
  auto* ok = new QPushButton("&OK", this);
  ok->setObjectName("Button1");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* bottom = new QHBoxLayout();
  bottom->setContentsMargins(0, 4, 0, 4);
  bottom->addStretch(1);
  bottom->addWidget(ok);
  bottom->addStretch(1);
  layout->addLayout(bottom);
  ok->setFocus();

  NameForAccessibility(this);
}

void MessageWindow::SetText(const QString& text) {
  // One reading of the clock gives both parts, so date and time cannot disagree when midnight
  // passes between them.
  const QDateTime now = QDateTime::currentDateTime();
  QLocale locale;
  m_dateTime->setText(locale.toString(now.date(), QLocale::ShortFormat) + " " +
                      locale.toString(now.time(), QLocale::LongFormat));
  m_text->setPlainText(text);
}

QString MessageWindow::Text() const { return m_text->toPlainText(); }

void MessageWindow::SetStayOnTop(bool on) {
  // A flag already in the wanted state is left alone, which spares a visible window the hide and
  // show below.
  if (on == bool(windowFlags() & Qt::WindowStaysOnTopHint)) return;
  // Read before the flag changes, because the change hides the window; one not yet shown stays
  // hidden for the caller to show.
  const bool shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (shown) show();  // changing the flags hides a top-level window
}

}  // namespace tw::platform::qt
