// The engine's boxes as Qt windows on the display: message windows, the input box, questions
// and the standard message boxes of the interpreter.
#include "platform/qt/qt_ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <utility>

#include "platform/qt/input_box.h"
#include "platform/qt/message_window.h"
#include "platform/qt/qt_application.h"

namespace tw::platform::qt {

namespace {

// Puts the engine's messages, questions and text prompts on the screen as Qt windows, and falls
// back to a console when the application cannot start. A box first asks Ready, which creates the
// application on demand, then builds its window and places it by the primary screen's size. Modal
// windows go through RunModal, which turns the engine's waiter until the window is gone. One
// message window is shared between calls, with a flag that tells whether a modal wait is running
// on it.
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The engine's boxes write lines ending in CR LF.
QString BoxText(std::string_view text) { return Q(text).replace("\r\n", "\n"); }

QRect ScreenRect() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// The buttons in the order of the platform's boxes; the first offered is the default.
struct ButtonKind {
  unsigned bit;
  QMessageBox::StandardButton qt;
  BoxAnswer answer;
  const char* name;
};
// StandardBox walks this table from the top, so its order picks the default: with Retry and Cancel
// offered, Cancel comes first and gets it.
constexpr ButtonKind kButtons[] = {
    {kButtonYes, QMessageBox::Yes, BoxAnswer::Yes, "btnYes"},
    {kButtonNo, QMessageBox::No, BoxAnswer::No, "btnNo"},
    {kButtonOK, QMessageBox::Ok, BoxAnswer::OK, "btnOK"},
    {kButtonCancel, QMessageBox::Cancel, BoxAnswer::Cancel, "btnCancel"},
    {kButtonAbort, QMessageBox::Abort, BoxAnswer::Abort, "btnAbort"},
    {kButtonRetry, QMessageBox::Retry, BoxAnswer::Retry, "btnRetry"},
    {kButtonIgnore, QMessageBox::Ignore, BoxAnswer::Ignore, "btnIgnore"},
};

QMessageBox::Icon IconOf(BoxType type) {
  switch (type) {
    case BoxType::Information: return QMessageBox::Information;
    case BoxType::Warning: return QMessageBox::Warning;
    case BoxType::Error: return QMessageBox::Critical;
    case BoxType::Confirmation: return QMessageBox::Question;
    case BoxType::Custom: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

QtUi::QtUi(std::string display) : m_display(std::move(display)) {}

// A failed start is not remembered: the next box tries the display again.
bool QtUi::Ready() { return EnsureApplication(m_display); }

void QtUi::Pump() { ServeEvents(); }

bool QtUi::HasWindows() const {
  if (!ApplicationRunning()) return false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) return true;
  return false;
}

// The window may live on the caller's stack or delete itself on closing; the guard turns null in
// the second case, which ends the loop.
void QtUi::RunModal(QWidget* window) {
  QPointer<QWidget> guard(window);
  window->setWindowModality(Qt::ApplicationModal);
  window->show();
  window->raise();
  window->activateWindow();
  while (guard && guard->isVisible()) {
    if (waiter()) {
      if (!waiter()(kWaitSliceMs)) {
        guard->close();
        break;
      }
    } else {
      ServeEvents();
      // Without a waiter this pause keeps the polling from taking a whole processor core.
      QThread::msleep(5);
    }
  }
  ServeEvents();
}

BoxAnswer QtUi::StandardBox(std::string_view text, BoxType type, unsigned buttons, int timeoutMs) {
  if (!Ready()) return m_console.MessageDlg(text, type, buttons);
  QMessageBox box(IconOf(type), Q(appTitle()), BoxText(text));
  box.setObjectName("frmMessageBox");
  BoxAnswer chosen = BoxAnswer::None;
  QPushButton* first = nullptr;
  QPushButton* cancel = nullptr;
  QPushButton* no = nullptr;
  QPushButton* ok = nullptr;
  for (const ButtonKind& kind : kButtons) {
    if (!(buttons & kind.bit)) continue;
    QPushButton* b = box.addButton(kind.qt);
    b->setObjectName(kind.name);
    if (!first) first = b;
    if (kind.bit == kButtonCancel) cancel = b;
    if (kind.bit == kButtonNo) no = b;
    if (kind.bit == kButtonOK) ok = b;
    const BoxAnswer answer = kind.answer;
    QObject::connect(b, &QPushButton::clicked, &box, [&chosen, answer] { chosen = answer; });
  }
  // No known button was asked for, as with 0: an OK button is added so that the box can be
  // answered.
  if (!first) {
    first = box.addButton(QMessageBox::Ok);
    ok = first;
    QObject::connect(first, &QPushButton::clicked, &box, [&chosen] { chosen = BoxAnswer::OK; });
  }
  box.setDefaultButton(first);
  // Esc: Cancel, else No, else the plain continuation OK.
  if (QPushButton* esc = cancel ? cancel : no ? no : ok) box.setEscapeButton(esc);
  // The box is the timer's context, so a time-out still pending when the box is destroyed never
  // runs on the dead locals.
  if (timeoutMs > 0)
    QTimer::singleShot(timeoutMs, &box, [&box, &chosen] {
      // close() clicks no button; left at None, the answer to a timed-out Yes/No question would
      // become No below.
      chosen = BoxAnswer::Yes;
      box.close();
    });
  NameForAccessibility(&box);
  box.adjustSize();
  const QRect screen = ScreenRect();
  box.move(screen.width() / 2 - box.width() / 2, screen.height() / 2 - box.height() / 2);
  RunModal(&box);
  if (chosen == BoxAnswer::None) {
    // Closed without a button (close box, stop): as Esc would have answered.
    if (buttons & kButtonCancel) return BoxAnswer::Cancel;
    if (buttons & kButtonNo) return BoxAnswer::No;
    if (buttons & kButtonOK || buttons == 0) return BoxAnswer::OK;
  }
  // None can still come back, when a box offering neither Cancel, No nor OK is closed without a
  // click.
  return chosen;
}

BoxAnswer QtUi::MessageDlg(std::string_view text, BoxType type, unsigned buttons) {
  return StandardBox(text, type, buttons, 0);
}

void QtUi::PlainMessage(std::string_view text) { StandardBox(text, BoxType::Custom, kButtonOK, 0); }

bool QtUi::Ask(std::string_view prompt, int timeoutMs) {
  // Tested here although StandardBox tests it too: its console path goes to MessageDlg, which
  // takes no time-out.
  if (!Ready()) return m_console.Ask(prompt, timeoutMs);
  return StandardBox(prompt, BoxType::Confirmation, kButtonYes | kButtonNo, timeoutMs) == BoxAnswer::Yes;
}

void QtUi::Place(QWidget* window, const MessageRequest& r, bool keepPlace) {
  if (!keepPlace) {
    int w = r.width != 0 ? r.width : window->width();
    int h = r.height != 0 ? r.height : window->height();
    window->resize(w, h);
  }
  // Taken after the resize, since centring needs the final size: a width of 265 on a 1920 screen
  // gives x = 960 - 132 = 828.
  const QRect screen = ScreenRect();
  const int centreX = screen.width() / 2 - window->width() / 2;
  const int centreY = screen.height() / 2 - window->height() / 2;
  if (r.centred) {
    window->move(centreX, centreY);
  } else if (!keepPlace) {
    // A position that is not a whole number counts as 0; only the exact "CENTER" centres.
    const int x = r.xpos == "CENTER" ? centreX : QString::fromStdString(r.xpos).toInt();
    const int y = r.ypos == "CENTER" ? centreY : QString::fromStdString(r.ypos).toInt();
    window->move(x, y);
  }
}

void QtUi::ShowMessage(const MessageRequest& r) {
  if (!Ready()) return m_console.ShowMessage(r);
  const QString title = Q(appTitle());
  MessageWindow* window = nullptr;
  bool keepPlace = r.keepPlace;
  if (r.ownWindow) {
    window = new MessageWindow(title);
    window->resize(265, 170);
    keepPlace = false;
  } else {
    // A shared window already in a modal wait is kept, so a nested message only changes its text.
    if (m_shared && r.modal && m_shared->isVisible() && !m_sharedModal) {
      m_shared->close();  // a modal message replaces the window the script went on from
      // Cleared by hand because the closed window is deleted later, and until then the guarded
      // pointer would still lead to it.
      m_shared = nullptr;
    }
    if (!m_shared) {
      m_shared = new MessageWindow(title);
      m_shared->resize(265, 170);
      m_sharedModal = false;
      keepPlace = false;
    }
    window = m_shared;
  }
  Place(window, r, keepPlace);
  window->SetText(Q(r.text));
  window->SetStayOnTop(r.stayOnTop);
  if (!r.modal) {
    window->show();
    window->raise();
    ServeEvents();
    return;
  }
  if (window->isVisible()) return;  // already shown modally further up: only the text changed
  // Settled before the wait, as the window may be deleted during it and m_shared be null
  // afterwards.
  const bool shared = window == m_shared;
  if (shared) m_sharedModal = true;
  RunModal(window);
  // If the window is gone, the flag stays set until the next shared window is created, which
  // resets it.
  if (shared && m_shared) m_sharedModal = false;
}

std::optional<std::string> QtUi::Input(const InputRequest& r) {
  if (!Ready()) return m_console.Input(r);
  InputBox box(Q(appTitle()), r);
  box.adjustSize();
  const QRect screen = ScreenRect();
  box.move(screen.width() / 2 - box.width() / 2, screen.height() / 2 - box.height() / 2);
  RunModal(&box);
  // Cancel, Esc, the time-out and an engine stop all end here with no value; OK on an empty line
  // returns an empty string instead.
  if (box.result() != QDialog::Accepted) return std::nullopt;
  return box.Text().toStdString();
}

}  // namespace tw::platform::qt

// The entry point the engine looks up after loading this library.
extern "C" __attribute__((visibility("default"))) tw::platform::Ui* TarnwickMakeQtUi(const char* display) {
  // A null display counts as empty, and Ready then succeeds only with QT_QPA_PLATFORM set or an
  // application already running.
  return new tw::platform::qt::QtUi(display ? display : "");
}

// Called before the engine lets go of the display.
extern "C" __attribute__((visibility("default"))) void TarnwickEndQt() { tw::platform::qt::EndApplication(); }
