// The engine's Qt boxes on Qt's offscreen platform: what each box shows, which key answers
// what, the time-outs, and that a modal box gives way when the engine stops.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "platform/qt/qt_application.h"
#include "platform/qt/qt_ui.h"

namespace tw::platform::qt {
namespace {

// Drives the Qt boxes without a screen or a person: each test fills a request, passes it to the
// fixture's ui and finds the resulting top-level window by its object name. Plain messages can be
// examined right after the call, but a modal box blocks its caller, so the answer is arranged
// beforehand with WhenShown, whose timer fires while the box waits. One QApplication serves the
// whole suite, which is why TearDown closes whatever is still up before the next test counts
// windows.
class QtBoxes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Qt picks its platform plugin when the application object is created, so this has to come
    // before EnsureApplication.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ASSERT_TRUE(EnsureApplication(""));
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    ServeEvents();
    // Processing events outside a running event loop can leave deleteLater requests pending, so
    // they are delivered by hand; closed windows would otherwise linger into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QtUi ui{""};
};

// Top-level widgets that are hidden, or closed and awaiting deletion, are still listed by Qt; the
// visibility check leaves them out. The result is empty when no such box is up.
std::vector<QWidget*> Shown(const QString& objectName) {
  std::vector<QWidget*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == objectName) found.push_back(w);
  return found;
}

// Once a box with that object name is up, does what a person would do to it.
void WhenShown(const QString& objectName, std::function<void(QWidget*)> act) {
  auto* timer = new QTimer();
  QObject::connect(timer, &QTimer::timeout, [timer, objectName, act] {
    std::vector<QWidget*> boxes = Shown(objectName);
    if (boxes.empty()) return;
    // The timer repeats and act may run events itself, so it is stopped first; otherwise a second
    // tick could act on the same box again.
    timer->stop();
    timer->deleteLater();
    act(boxes.front());
  });
  timer->start(10);
}

// Sends the press alone, straight to the box and not to its focused child, and returns once it has
// been handled.
void Key(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
}

void Click(QWidget* box, const char* name) { box->findChild<QPushButton*>(name)->click(); }

TEST_F(QtBoxes, MessagesShareOneWindowUnlessEachAsksForItsOwn) {
  MessageRequest r;
  r.text = "first, with commas";
  ui.ShowMessage(r);
  ASSERT_EQ(Shown("frmMessage").size(), 1u);
  QWidget* window = Shown("frmMessage")[0];
  EXPECT_EQ(window->windowTitle(), "Tarnwick Message");
  EXPECT_EQ(window->findChild<QPlainTextEdit*>("txtMsgText")->toPlainText(), "first, with commas");
  EXPECT_FALSE(window->findChild<QLabel*>("lblDateTime")->text().isEmpty());
  EXPECT_EQ(window->accessibleName(), "frmMessage");

  r.text = "second";
  ui.ShowMessage(r);
  ASSERT_EQ(Shown("frmMessage").size(), 1u);
  EXPECT_EQ(Shown("frmMessage")[0]->findChild<QPlainTextEdit*>("txtMsgText")->toPlainText(), "second");

  // The shared window stays up beside the new one, so the count goes from 1 to 2.
  r.ownWindow = true;
  r.text = "own";
  ui.ShowMessage(r);
  EXPECT_EQ(Shown("frmMessage").size(), 2u);
}

TEST_F(QtBoxes, MessageSizeAndPlaceFollowTheSettings) {
  struct Case {
    int width, height;
    std::string xpos, ypos;
    bool centred;
    int expectX, expectY;  // -1: the screen's centre
  };
  const Case cases[] = {
      {300, 180, "10", "20", false, 10, 20},
      {300, 180, "center", "x", false, 0, 0},  // only the exact "CENTER" centres
      {300, 180, "CENTER", "CENTER", false, -1, -1},
      {300, 180, "10", "20", true, -1, -1},  // centred wins over the positions
  };
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xpos + "," + c.ypos);
    MessageRequest r;
    r.text = "placed";
    r.width = c.width;
    r.height = c.height;
    r.xpos = c.xpos;
    r.ypos = c.ypos;
    r.centred = c.centred;
    // A window for each case keeps the place of an earlier one out of the result; as each is
    // closed at the end of its turn, back() below is the only one visible.
    r.ownWindow = true;
    ui.ShowMessage(r);
    QWidget* w = Shown("frmMessage").back();
    EXPECT_EQ(w->width(), c.width);
    EXPECT_EQ(w->height(), c.height);
    // On a screen 1000 wide, a centred box of 300 is expected at 500 - 150 = 350.
    EXPECT_EQ(w->x(), c.expectX < 0 ? screen.width() / 2 - c.width / 2 : c.expectX);
    EXPECT_EQ(w->y(), c.expectY < 0 ? screen.height() / 2 - c.height / 2 : c.expectY);
    w->close();
    ServeEvents();
  }
}

TEST_F(QtBoxes, SharedWindowKeepsItsPlaceOnlyWhileShown) {
  MessageRequest r;
  r.text = "one";
  r.xpos = "40";
  r.ypos = "50";
  r.width = 300;
  r.height = 200;
  ui.ShowMessage(r);
  QWidget* w = Shown("frmMessage")[0];
  w->move(200, 210);  // the person moves it
  r.keepPlace = true;
  r.text = "two";
  ui.ShowMessage(r);
  EXPECT_EQ(w->pos(), QPoint(200, 210));
  w->close();
  ServeEvents();
  // The closed window must really be gone, so that the next message has to build a new one instead
  // of reusing it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ui.ShowMessage(r);  // a fresh window: placed from the settings again
  EXPECT_EQ(Shown("frmMessage")[0]->pos(), QPoint(40, 50));
}

TEST_F(QtBoxes, ModalMessageWaitsForOkAndReplacesAShownOne) {
  MessageRequest r;
  r.text = "going on";
  ui.ShowMessage(r);
  // A QPointer turns null when its widget is deleted, so the check after the modal box holds
  // whether the old window was deleted or only hidden.
  QPointer<QWidget> nonModal = Shown("frmMessage")[0];
  bool pressed = false;
  // The first visible frmMessage is taken, so the isModal check also fails if the earlier window
  // is still up and found first.
  WhenShown("frmMessage", [&](QWidget* box) {
    EXPECT_TRUE(box->isModal());
    pressed = true;
    Key(box, Qt::Key_Return);
  });
  r.modal = true;
  r.text = "wait";
  ui.ShowMessage(r);
  EXPECT_TRUE(pressed);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(nonModal.isNull() || !nonModal->isVisible());
  EXPECT_TRUE(Shown("frmMessage").empty());
}

TEST_F(QtBoxes, InputAnswers) {
  struct Case {
    const char* name;
    InputRequest request;
    std::function<void(QWidget*)> act;  // nothing: the time-out
    std::optional<std::string> expect;
  };
  // The returned action keeps the pointer and not a copy of the text, so callers pass string
  // literals. setText replaces the default instead of adding to it.
  auto typeAndPress = [](const char* text, int key) {
    return [text, key](QWidget* box) {
      box->findChild<QLineEdit*>("txtInput")->setText(text);
      Key(box, key);
    };
  };
  // The fields are the prompt, the default text, whether it is masked, the browse setting and the
  // time-out in milliseconds.
  InputRequest plain{"Your name?", "old", false, 1, 0};
  InputRequest timed{"Nobody answers", "old", false, 1, 150};
  const Case cases[] = {
      {"Enter takes the typed text", plain, typeAndPress("Ann Lee", Qt::Key_Return), "Ann Lee"},
      {"Enter keeps the default", plain, [](QWidget* box) { Key(box, Qt::Key_Return); }, "old"},
      {"OK", plain, [](QWidget* box) { Click(box, "Button1"); }, "old"},
      {"Esc cancels", plain, typeAndPress("typed", Qt::Key_Escape), std::nullopt},
      {"Cancel", plain, [](QWidget* box) { Click(box, "Button2"); }, std::nullopt},
      {"the close box cancels", plain, [](QWidget* box) { box->close(); }, std::nullopt},
      {"the time-out cancels", timed, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Armed before the call because Input blocks. The time-out case arms nothing, so only its 150
    // ms can end the box.
    if (c.act) WhenShown("frmInput", c.act);
    EXPECT_EQ(ui.Input(c.request), c.expect);
    EXPECT_TRUE(Shown("frmInput").empty());
  }
}

TEST_F(QtBoxes, InputBoxShowsWhatTheSettingsSay) {
  struct Case {
    InputRequest request;
    bool masked, browse;
  };
  const Case cases[] = {
      {{"short", "", true, 0, 0}, true, false},
      {{"short", "", false, 2, 0}, false, true},
      {{"short", "", false, 1, 0}, false, true},
  };
  for (const Case& c : cases) {
    WhenShown("frmInput", [&](QWidget* box) {
      EXPECT_EQ(box->windowTitle(), "Tarnwick Input");
      EXPECT_EQ(box->findChild<QLineEdit*>("txtInput")->echoMode() == QLineEdit::Password, c.masked);
      EXPECT_EQ(box->findChild<QToolButton*>("SpeedButton1")->isVisibleTo(box), c.browse);
      // Focus is demanded only of an active window, since the platform may leave the box inactive.
      EXPECT_TRUE(box->findChild<QLineEdit*>("txtInput")->hasFocus() || !box->isActiveWindow());
      Key(box, Qt::Key_Escape);
    });
    ui.Input(c.request);
  }
  // A prompt over several lines moves the line and the buttons down and grows the box.
  int heights[2] = {0, 0};
  // Each replace swaps one letter for a space, so the length stays 400 and the words are 50, 69,
  // 79 and 199 letters long, with three places to wrap.
  const std::string prompts[2] = {"short", std::string(400, 'w').replace(50, 1, " ").replace(120, 1, " ").replace(200, 1, " ")};
  for (int i = 0; i < 2; ++i) {
    WhenShown("frmInput", [&, i](QWidget* box) {
      heights[i] = box->height();
      QWidget* edit = box->findChild<QLineEdit*>("txtInput");
      QWidget* ok = box->findChild<QPushButton*>("Button1");
      QWidget* prompt = box->findChild<QLabel*>("lblPrompt");
      EXPECT_GE(edit->y(), prompt->y() + prompt->height());
      EXPECT_GT(ok->y(), edit->y() + edit->height());
      EXPECT_LE(ok->y() + ok->height(), box->height());
      Key(box, Qt::Key_Escape);
    });
    ui.Input({prompts[i], "", false, 0, 0});
  }
  EXPECT_GT(heights[1], heights[0] + 20);
}

TEST_F(QtBoxes, AskAndTheStandardBoxesAnswerByKey) {
  struct Case {
    const char* name;
    unsigned buttons;
    std::function<void(QWidget*)> act;
    BoxAnswer expect;
  };
  const Case cases[] = {
      {"Enter is Yes", kButtonYes | kButtonNo, [](QWidget* b) { Key(b, Qt::Key_Return); }, BoxAnswer::Yes},
      {"Esc is No", kButtonYes | kButtonNo, [](QWidget* b) { Key(b, Qt::Key_Escape); }, BoxAnswer::No},
      {"No", kButtonYes | kButtonNo, [](QWidget* b) { Click(b, "btnNo"); }, BoxAnswer::No},
      {"Enter is OK", kButtonOK | kButtonAbort, [](QWidget* b) { Key(b, Qt::Key_Return); }, BoxAnswer::OK},
      {"Abort", kButtonOK | kButtonAbort, [](QWidget* b) { Click(b, "btnAbort"); }, BoxAnswer::Abort},
      {"Esc is Cancel", kButtonOK | kButtonCancel, [](QWidget* b) { Key(b, Qt::Key_Escape); }, BoxAnswer::Cancel},
      {"the close box is No", kButtonYes | kButtonNo, [](QWidget* b) { b->close(); }, BoxAnswer::No},
  };
  ui.SetAppTitle("My Title");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WhenShown("frmMessageBox", [&](QWidget* box) {
      EXPECT_EQ(box->windowTitle(), "My Title");
      EXPECT_EQ(static_cast<QMessageBox*>(box)->text(), "line one\nline two");
      c.act(box);
    });
    // The text goes in with a carriage return and line feed, and the check above expects a single
    // line feed in the box.
    EXPECT_EQ(ui.MessageDlg("line one\r\nline two", BoxType::Confirmation, c.buttons), c.expect);
  }
  WhenShown("frmMessageBox", [](QWidget* box) { Key(box, Qt::Key_Escape); });
  EXPECT_FALSE(ui.Ask("Go on?", 0));
  EXPECT_TRUE(ui.Ask("Nobody answers", 150));  // the time-out answers Yes
  EXPECT_TRUE(Shown("frmMessageBox").empty());
}

TEST_F(QtBoxes, AStoppedEngineClosesTheModalBox) {
  int turns = 0;
  // The waiter runs once per turn and must serve the events itself. Turns 1 to 4 return true; the
  // fifth returns false, which ends the box.
  ui.SetWaiter([&turns](int) {
    ServeEvents();
    return ++turns < 5;  // the stop key on the fifth turn
  });
  MessageRequest r;
  r.text = "nobody presses OK";
  r.modal = true;
  ui.ShowMessage(r);
  EXPECT_EQ(turns, 5);
  // The count is already 5, so the first turn of this box makes it 6 and ends it at once, with no
  // answer.
  EXPECT_EQ(ui.Input({"nobody", "x", false, 0, 0}), std::nullopt);
  EXPECT_TRUE(Shown("frmMessage").empty());
  EXPECT_TRUE(Shown("frmInput").empty());
}

}  // namespace
}  // namespace tw::platform::qt
