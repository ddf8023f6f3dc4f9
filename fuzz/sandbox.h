// A sandboxed in-process engine for fuzzing: only the interpreter's own commands run (nothing
// that touches files, processes or the network), lines and waits are capped, and output and
// boxes go nowhere. Values are capped so that text doubling in a loop ends the run.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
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

// Runs `text` as a script file in a sandboxed engine.
inline void RunSandboxed(const std::string& text) {
  static std::FILE* devnull = std::fopen("/dev/null", "w");
  char path[] = "/tmp/tw-fuzz-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return;
  if (write(fd, text.data(), text.size()) < 0) {}
  close(fd);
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
  unlink(path);
}

}  // namespace tw::fuzz
