// The engine's own boxes, behind one interface: a Qt backend shows real windows, the console
// backend prints their text on standard error and reads answers from standard input.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs.h"
#include "platform/tray.h"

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

// The message window of Message and MessageModal. Sizes and positions are screen pixels; a
// size of 0 leaves the window's size alone. A position is a number or the exact text "CENTER".
struct MessageRequest {
  std::string text;
  int width = 0;
  int height = 0;
  std::string xpos = "CENTER";
  std::string ypos = "CENTER";
  bool modal = false;      // wait until the window is closed
  bool stayOnTop = false;  // keep the window above the others
  bool centred = false;    // centre on the screen whatever the positions say
  bool keepPlace = false;  // a shown shared window keeps its size and place
  bool ownWindow = false;  // a new window instead of the shared one
};

// The input box. browseType: 0 no browse button, 2 a folder, anything else a file.
struct InputRequest {
  std::string prompt;
  std::string defaultText;
  bool password = false;
  int browseType = 1;
  int timeoutMs = 0;  // 0: no time-out; else the box closes as if cancelled
};

// A modal box waits through this: it serves the engine's events for at most the given
// milliseconds and returns false once the engine is being stopped (the box then closes).
using BoxWaiter = std::function<bool(int maxMs)>;

class Ui {
 public:
  virtual ~Ui() = default;
  // Shows a box with the given buttons and returns the button chosen. The first button offered
  // is the default; Esc answers Cancel (No when there is no Cancel).
  virtual BoxAnswer MessageDlg(std::string_view text, BoxType type, unsigned buttons) = 0;
  // The platform's plain message box (one OK button, no icon).
  virtual void PlainMessage(std::string_view text) = 0;

  // The message window; a modal one returns when it was closed or the engine stops.
  virtual void ShowMessage(const MessageRequest& request) { PlainMessage(request.text); }
  // The typed text, or nothing on Cancel, close, time-out or stop.
  virtual std::optional<std::string> Input(const InputRequest& request) { return request.defaultText; }
  // A Yes/No question; timeoutMs > 0 answers Yes after that time. True for Yes.
  virtual bool Ask(std::string_view prompt, int timeoutMs) {
    (void)timeoutMs;
    return MessageDlg(prompt, BoxType::Confirmation, kButtonYes | kButtonNo) == BoxAnswer::Yes;
  }

  // A dialog built from a form tree, hidden; nothing (with the reason) when this backend shows
  // no windows.
  virtual std::unique_ptr<DialogWindow> CreateDialog(const FormObject& form, const DialogCallbacks& callbacks,
                                                     std::string* reason) {
    (void)form, (void)callbacks;
    if (reason) *reason = "dialogs need a display";
    return nullptr;
  }
  // An icon in the notification area; nothing (with the reason) when this backend has none.
  virtual std::unique_ptr<TrayIcon> CreateTrayIcon(std::string* reason) {
    if (reason) *reason = "tray icons need a display";
    return nullptr;
  }
  // A pop-up menu at a screen position: the chosen item's index, -1 when dismissed.
  virtual int PopupMenu(int x, int y, const std::vector<std::string>& items) {
    (void)x, (void)y, (void)items;
    return -1;
  }

  // Serves the windows' pending events without blocking (every turn of the engine's pump).
  virtual void Pump() {}
  // A descriptor whose readiness means the windows have events (-1: none); while windows are
  // open, a wait also lasts at most kWaitSliceMs so their timers run.
  virtual int WakeFd() const { return -1; }
  virtual bool HasWindows() const { return false; }
  static constexpr int kWaitSliceMs = 20;

  // The application title that the boxes' captions start with.
  void SetAppTitle(std::string title) { m_appTitle = std::move(title); }
  const std::string& appTitle() const { return m_appTitle; }

  // The engine's wait for modal boxes; without one a box serves only its own events.
  void SetWaiter(BoxWaiter waiter) { m_waiter = std::move(waiter); }
  const BoxWaiter& waiter() const { return m_waiter; }

 private:
  BoxWaiter m_waiter;
  std::string m_appTitle = "Tarnwick";
};

// Without a display: every box prints its text on standard error (or the given stream). Boxes
// with a question read the answer from standard input when it is a terminal, a pipe or a file;
// otherwise they take the unattended answer: OK when offered, otherwise No, otherwise Cancel;
// Input takes its default text.
class ConsoleUi final : public Ui {
 public:
  explicit ConsoleUi(std::FILE* err = stderr, int inFd = 0) : m_err(err), m_inFd(inFd) {}
  BoxAnswer MessageDlg(std::string_view text, BoxType type, unsigned buttons) override;
  void PlainMessage(std::string_view text) override;
  void ShowMessage(const MessageRequest& request) override;
  std::optional<std::string> Input(const InputRequest& request) override;
  bool Ask(std::string_view prompt, int timeoutMs) override;

 private:
  // One line of standard input without its line end; nothing at its end, when it cannot be
  // read, or after timeoutMs (> 0, then *timedOut is set).
  std::optional<std::string> ReadAnswer(int timeoutMs, bool* timedOut = nullptr);
  bool CanAsk() const;
  std::FILE* m_err;
  int m_inFd;
};

}  // namespace tw::platform
