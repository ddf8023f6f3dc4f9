// The mail commands' status line on a terminal.
#include "commands/net/mail_status.h"

#include <unistd.h>

#include <cstdio>

namespace tw::net {

MailStatus::MailStatus(std::string caption, bool wanted)
    : m_caption(std::move(caption)), m_shown(wanted && ::isatty(STDERR_FILENO) == 1) {}

// Returns to column 0 and erases to the end of the line, so later output starts on an empty one.
MailStatus::~MailStatus() {
  if (m_shown) std::fputs("\r\x1b[K", stderr);
}

// No newline is written, so the next draw overwrites this one; the trailing erase removes what a
// longer earlier text left behind.
void MailStatus::Draw(const std::string& text) {
  if (!m_shown) return;
  std::fprintf(stderr, "\r%s: %s\x1b[K", m_caption.c_str(), text.c_str());
  std::fflush(stderr);
  m_lastDraw = std::chrono::steady_clock::now();
}

void MailStatus::Text(const std::string& text) {
  m_stepStart = std::chrono::steady_clock::now();
  // No real count equals -1, so the new step's first count is not taken for a repeat, even when it
  // is 0.
  m_lastBytes = -1;
  Draw(text);
}

void MailStatus::Bytes(const std::string& verb, int64_t bytes) {
  if (!m_shown || bytes == m_lastBytes) return;
  const auto now = std::chrono::steady_clock::now();
  // A count skipped here is not remembered, so a later call with the same number can still draw
  // it.
  if (now - m_lastDraw < std::chrono::milliseconds(100)) return;
  m_lastBytes = bytes;
  const double seconds = std::chrono::duration<double>(now - m_stepStart).count();
  char line[160];
  // The rate is left out while the elapsed time is too short to divide by sensibly; 512000 bytes
  // after 2 s show as 250 KiB/s.
  if (seconds > 0.2)
    std::snprintf(line, sizeof line, "%s %lld bytes (%.0f KiB/s)", verb.c_str(), static_cast<long long>(bytes),
                  bytes / 1024.0 / seconds);
  else
    std::snprintf(line, sizeof line, "%s %lld bytes", verb.c_str(), static_cast<long long>(bytes));
  Draw(line);
}

}  // namespace tw::net
