// The status display of the mail commands: on a terminal, one line on standard error that is
// rewritten as the command goes on (caption, what happens, bytes and rate); nothing otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tw::net {

class MailStatus {
 public:
  // Shown only when `wanted` and standard error is a terminal.
  MailStatus(std::string caption, bool wanted);
  ~MailStatus();  // clears the line
  MailStatus(const MailStatus&) = delete;
  MailStatus& operator=(const MailStatus&) = delete;

  void Text(const std::string& text);
  // Bytes moved by the current step; redrawn at most ten times a second.
  void Bytes(const std::string& verb, int64_t bytes);

 private:
  void Draw(const std::string& text);
  std::string m_caption;
  bool m_shown = false;
  std::chrono::steady_clock::time_point m_lastDraw{};
  std::chrono::steady_clock::time_point m_stepStart = std::chrono::steady_clock::now();
  int64_t m_lastBytes = -1;
};

}  // namespace tw::net
