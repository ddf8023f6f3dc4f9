// FTP replies from control-connection lines: single-line and multi-line replies.
#include "commands/net/ftp_reply.h"

#include <cstdio>

namespace tw::net {

namespace {

constexpr size_t kMaxReplyLines = 200;

// The code of a line starting with three digits and then `mark`, otherwise 0.
int CodeOf(std::string_view line, char mark) {
  if (line.size() < 4 || line[3] != mark) return 0;
  int code = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (line[i] < '0' || line[i] > '9') return 0;
    code = code * 10 + (line[i] - '0');
  }
  return code;
}

}  // namespace

void FtpReplyReader::AddLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::string padded;
  if (line.size() == 3) {  // "NNN" alone is "NNN " with an empty text
    padded = std::string(line) + " ";
    line = padded;
  }
  if (const int last = CodeOf(line, ' '); last != 0 && (m_openCode == 0 || last == m_openCode)) {
    m_openLines.emplace_back(line.substr(4));
    m_lastCode = last;
    ++m_count;
    m_lastLines = std::move(m_openLines);
    m_openLines.clear();
    m_openCode = 0;
    return;
  }
  if (m_openCode == 0) {
    const int first = CodeOf(line, '-');
    if (first == 0) return;  // not part of any reply
    m_openCode = first;
    m_openLines.emplace_back(line.substr(4));
    return;
  }
  // Inside a multi-line reply: "NNN-text" with the same code, or any other text as it is. A
  // server that never ends its reply cannot make it grow without bound.
  if (m_openLines.size() >= kMaxReplyLines) return;
  if (CodeOf(line, '-') == m_openCode)
    m_openLines.emplace_back(line.substr(4));
  else
    m_openLines.emplace_back(line);
}

std::string FtpReplyReader::LastReplyText() const {
  if (m_lastCode == 0) return {};
  char code[8];
  std::snprintf(code, sizeof code, "%03d-", m_lastCode);  // the reply's three digits, "056" too
  std::string text = code;
  for (const std::string& line : m_lastLines) text += line + "\r\n";
  return text;
}

}  // namespace tw::net
