// The input box of Input: a prompt, a line to type in, a browse button, OK and Cancel.
#include "platform/qt/input_box.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "platform/qt/qt_application.h"

namespace tw::platform::qt {

InputBox::InputBox(const QString& appTitle, const InputRequest& request) : m_browseType(request.browseType) {
  setObjectName("frmInput");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(appTitle + " Input");

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(8, 8, 8, 8);
  grid->setVerticalSpacing(5);

  // A long prompt wraps and the box grows downwards with it.
  auto* prompt = new QLabel(QString::fromStdString(request.prompt), this);
  prompt->setObjectName("lblPrompt");
  prompt->setWordWrap(true);
  prompt->setFixedWidth(281);
  grid->addWidget(prompt, 0, 0, 1, 2);

  m_edit = new QLineEdit(QString::fromStdString(request.defaultText), this);
  m_edit->setObjectName("txtInput");
  m_edit->setFixedWidth(281);
  if (request.password) m_edit->setEchoMode(QLineEdit::Password);
  grid->addWidget(m_edit, 1, 0);

  auto* browse = new QToolButton(this);
  browse->setObjectName("SpeedButton1");
  browse->setText("...");
  browse->setFixedSize(25, 21);
  browse->setVisible(request.browseType != 0);
  connect(browse, &QToolButton::clicked, this, &InputBox::Browse);
  grid->addWidget(browse, 1, 1);

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("Button1");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("Button2");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);  // Esc rejects as well
  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(0, 6, 0, 0);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  grid->addLayout(buttons, 2, 0, 1, 2);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  if (request.timeoutMs > 0) QTimer::singleShot(request.timeoutMs, this, &QDialog::reject);
  m_edit->setFocus();
  NameForAccessibility(this);
}

QString InputBox::Text() const { return m_edit->text(); }

// The file or folder dialog opens without a loop of its own; the box's wait goes on.
void InputBox::Browse() {
  auto* dialog = new QFileDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  if (m_browseType == 2) {
    dialog->setWindowTitle("Browse For Folder");
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
  } else {
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter("All Files (*)");
  }
  connect(dialog, &QFileDialog::fileSelected, m_edit, &QLineEdit::setText);
  dialog->open();
}

}  // namespace tw::platform::qt
