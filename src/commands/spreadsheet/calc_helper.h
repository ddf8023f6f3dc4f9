// The engine's end of the Calc helper: a child process that drives LibreOffice Calc over UNO.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tw {
class Engine;
}

namespace tw::spreadsheet {

struct CalcAnswer {
  bool ok = false;
  std::vector<std::string> fields;  // the answer's values (ok)
  std::string error;                // why the request failed (not ok)
};

// Started on the first request, ended by Stop (the end of the run) or when it fails. Waiting
// for an answer turns the engine's pump and gives up on the stop request or the exit command,
// ending the helper and with it Calc.
class CalcHelper {
 public:
  CalcHelper() = default;
  CalcHelper(const CalcHelper&) = delete;
  CalcHelper& operator=(const CalcHelper&) = delete;
  ~CalcHelper() { Stop(); }

  CalcAnswer Request(Engine& e, const std::vector<std::string>& fields);
  // Asks the helper to close Calc and end; ends it by signal when it does not.
  void Stop();
  bool Running() const { return m_pid > 0; }

  // The helper program: beside the engine's executable, else the installed one.
  static std::string HelperPath(const Engine& e);

 private:
  std::string Start(const Engine& e);
  bool ReadLine(Engine& e, std::string& line, std::string& error);

  pid_t m_pid = -1;
  int m_socket = -1;
  std::string m_buffer;
  bool m_busy = false;
};

}  // namespace tw::spreadsheet
