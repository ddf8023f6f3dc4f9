// The one-line FTP status display on standard error.
#include "commands/net/ftp_progress.h"

#include <unistd.h>

#include <cstdio>

namespace tw::net {

// Settles once whether the display is active: unless it is wanted and standard error is a
// terminal, Update returns at once and the destructor writes nothing. Otherwise Update times the
// file from the moment its name changes, limits redraws, has Text build the line and replaces
// control characters before printing. The first draw sets m_drawn, which makes the destructor
// erase the line.
FtpProgressLine::FtpProgressLine(bool wanted) : m_shown(wanted && ::isatty(STDERR_FILENO) == 1) {}

FtpProgressLine::~FtpProgressLine() {
  if (m_shown && m_drawn) {
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
  }
}

std::string FtpProgressLine::Text(bool sending, int64_t bytes, double bytesPerSecond, const std::string& name) {
  char rate[32];
  if (bytesPerSecond >= 1e6)
    std::snprintf(rate, sizeof rate, "%.1f MB/s", bytesPerSecond / 1e6);
  else
    std::snprintf(rate, sizeof rate, "%.1f kB/s", bytesPerSecond / 1e3);
  return std::string(sending ? "Transmitted " : "Receiving ") + std::to_string(bytes) + " bytes  " + rate + "  " + name;
}

void FtpProgressLine::Update(bool sending, int64_t bytes, const std::string& name) {
  if (!m_shown) return;
  const auto now = std::chrono::steady_clock::now();
  if (name != m_name) {
    m_name = name;
    m_start = now;
  } else if (m_drawn && now - m_lastDraw < std::chrono::milliseconds(100)) {
    return;
  }
  m_lastDraw = now;
  m_drawn = true;
  const double seconds = std::chrono::duration<double>(now - m_start).count();
  // This is an average since the name changed: 3,000,000 bytes after 2 seconds show as 1.5 MB/s.
  // Within the first millisecond it is 0, which avoids a division by almost nothing.
  const double rate = seconds > 0.001 ? static_cast<double>(bytes) / seconds : 0.0;
  // The name of a file the server listed may hold control characters; they are not sent to
  // the terminal.
  std::string text = Text(sending, bytes, rate, name);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  std::fprintf(stderr, "\r%s\x1b[K", text.c_str());
  std::fflush(stderr);
}

}  // namespace tw::net
