// Collecting an FTP server's replies from the lines of its control connection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw::net {

// Fed every line the server sends on the control connection; keeps the last complete reply.
// A reply is one line "NNN text", or lines from "NNN-text" up to the line "NNN text" with the
// same code.
class FtpReplyReader {
 public:
  void AddLine(std::string_view line);
  int lastCode() const { return m_lastCode; }
  // How many complete replies have come.
  uint64_t count() const { return m_count; }
  // The last complete reply as its code, "-" and its text lines, each followed by CR LF;
  // empty when no reply has come.
  std::string LastReplyText() const;

 private:
  int m_openCode = 0;  // the code of a reply whose lines are still coming, 0 when none
  std::vector<std::string> m_openLines;
  int m_lastCode = 0;
  uint64_t m_count = 0;
  std::vector<std::string> m_lastLines;
};

}  // namespace tw::net
