// Checking a script without running it: the faults the engine would meet, found by reading the
// lines as the run loop reads them.
#pragma once

#include <string>
#include <vector>

namespace tw::check {

enum class Severity { Warning, Error };

struct Finding {
  std::string file;  // the script, or the included file holding the line
  long line = 0;     // 1-based line of that file
  Severity severity = Severity::Warning;
  std::string message;
};

struct CheckResult {
  bool readable = true;
  std::string readError;  // the engine's message when the script cannot be read
  std::vector<Finding> findings;
  bool HasErrors() const;
};

// Reads `path` (and the files it includes) and reports, in line order, what the run would meet.
// Nothing of the script runs; files named by Include lines are only read.
CheckResult CheckScriptFile(const std::string& path);

// "FILE:LINE: warning: message" or "... error: ...".
std::string FormatFinding(const Finding& f);

}  // namespace tw::check
