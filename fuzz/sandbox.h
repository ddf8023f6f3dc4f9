// A sandboxed in-process engine for fuzzing: only the interpreter's own commands run (nothing
// that touches files, processes or the network), lines and waits are capped, and output and
// boxes go nowhere. Values are capped so that text doubling in a loop ends the run.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "interp/engine.h"
#include "platform/none/no_desktop.h"

namespace tw::fuzz {

inline bool CoreCodeOnly(std::string_view code) {
  static const char* const kAllowed[] = {
      "LET", "CON", "ADD", "SUB", "MID", "POS", "LEN", "DVR", "DAR", "ARR", "ARC", "ARS", "WAI", "SOW",
      "SOL", "TMR", "ASS", "IF>", "IFD", "IFE", "ELS", "END", "WHI", "GOT", "UNT", "GOS", "SRT", "SKI",
      "VBS", "DIA", "L2V", "ONE", "LAB", "REP", "// ", "/* ", "RND"};
  for (const char* c : kAllowed)
    if (code == c) return true;
  return code.size() >= 2 && code.substr(0, 2) == "//";
}

// A file that lives in memory only and goes with the process, however it ends (a time-out of
// the fuzzer too), so no temporary file is ever left behind. Opened by its /proc/self/fd path.
class MemoryFile {
 public:
  MemoryFile() : m_fd(memfd_create("tw-fuzz", MFD_CLOEXEC)) {}
  ~MemoryFile() {
    if (m_fd >= 0) close(m_fd);
  }
  // Replaces the content; false when the file could not be made.
  bool Write(const std::string& bytes) const {
    if (m_fd < 0 || ftruncate(m_fd, 0) != 0) return false;
    return pwrite(m_fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  }
  std::string path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

 private:
  int m_fd;
};

// Runs `text` as a script file in a sandboxed engine.
inline void RunSandboxed(const std::string& text) {
  static std::FILE* devnull = std::fopen("/dev/null", "w");
  static const MemoryFile script;
  if (!script.Write(text)) return;
  const std::string path = script.path();
  platform::ConsoleUi ui(devnull);
  platform::NoDesktop desktop;
  EngineOptions o;
  o.args = {"tarnwick"};
  o.firstScriptArg = 0;
  o.out = devnull;
  o.ui = &ui;
  o.desktop = &desktop;
  o.allowCode = CoreCodeOnly;
  o.maxLines = 2000;
  o.maxWaitMs = 0;
  o.maxValueBytes = 64 << 10;
  {
    Engine engine(o);
    engine.RunScript3(path, RunKind::File, "0", "", "");
  }
}

}  // namespace tw::fuzz
