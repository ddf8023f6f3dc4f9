// The FTP status display on a terminal: one line on standard error that shows the bytes moved,
// the rate and the file, rewritten in place; nothing when standard error is not a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tw::net {

class FtpProgressLine {
 public:
  // `wanted`: the script asks for the status display; it appears only on a terminal.
  explicit FtpProgressLine(bool wanted);
  ~FtpProgressLine();  // clears the line
  FtpProgressLine(const FtpProgressLine&) = delete;
  FtpProgressLine& operator=(const FtpProgressLine&) = delete;

  // "Receiving 1048576 bytes  12.5 MB/s  name" (or "Transmitted ..."), at most ten times a
  // second and always when the file changes.
  void Update(bool sending, int64_t bytes, const std::string& name);

  // The text of one update, without the terminal's control characters.
  static std::string Text(bool sending, int64_t bytes, double bytesPerSecond, const std::string& name);

 private:
  bool m_shown = false;
  std::string m_name;
  std::chrono::steady_clock::time_point m_start, m_lastDraw;
  bool m_drawn = false;
};

}  // namespace tw::net
