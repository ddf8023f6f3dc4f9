// Boxes without a display: their text goes to standard error, answers come from standard input.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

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

void ConsoleUi::ShowMessage(const MessageRequest& request) { PlainMessage(request.text); }

// A terminal, a pipe, a socket or a file can answer; /dev/null and a closed descriptor cannot.
bool ConsoleUi::CanAsk() const {
  struct stat st {};
  if (::fstat(m_inFd, &st) != 0) return false;
  if (::isatty(m_inFd)) return true;
  return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISREG(st.st_mode);
}

std::optional<std::string> ConsoleUi::ReadAnswer(int timeoutMs, bool* timedOut) {
  if (!CanAsk()) return std::nullopt;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string line;
  // Byte by byte, so that the rest of the input stays for the next question.
  for (;;) {
    int slice = 50;
    if (timeoutMs > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        if (timedOut) *timedOut = true;
        return std::nullopt;
      }
      if (left < slice) slice = static_cast<int>(left);
    }
    pollfd p{m_inFd, POLLIN, 0};
    int ready = ::poll(&p, 1, slice);
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (ready <= 0) {
      if (waiter() && !waiter()(0)) return std::nullopt;  // the engine is being stopped
      continue;
    }
    char c;
    ssize_t n = ::read(m_inFd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (line.empty()) return std::nullopt;
      break;
    }
    if (c == '\n') break;
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string> ConsoleUi::Input(const InputRequest& request) {
  std::fwrite(request.prompt.data(), 1, request.prompt.size(), m_err);
  if (!request.defaultText.empty() && !request.password) std::fprintf(m_err, " [%s]", request.defaultText.c_str());
  std::fputc('\n', m_err);
  std::fflush(m_err);
  if (!CanAsk()) return request.defaultText;
  std::optional<std::string> line = ReadAnswer(request.timeoutMs);
  if (!line) return std::nullopt;  // end of input or time-out: as if cancelled
  if (line->empty()) return request.defaultText;  // Enter keeps the box's text
  return line;
}

bool ConsoleUi::Ask(std::string_view prompt, int timeoutMs) {
  std::fwrite(prompt.data(), 1, prompt.size(), m_err);
  std::fputs(" [Y/n]\n", m_err);
  std::fflush(m_err);
  if (!CanAsk()) return false;
  bool timedOut = false;
  std::optional<std::string> line = ReadAnswer(timeoutMs, &timedOut);
  if (!line) return timedOut;  // the time-out answers Yes; the end of input No
  if (line->empty()) return true;   // Enter: the first button
  char c = (*line)[0];
  return c == 'y' || c == 'Y';
}

}  // namespace tw::platform
