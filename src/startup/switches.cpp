// The process's switches and the script's parameter text.
#include "startup/switches.h"

#include "interp/text.h"

namespace tw::startup {

namespace {

// Finds switches by plain substring search, in the process's command line, in the embedded one or
// in both, depending on the switch. The embedded text also serves as the script's parameter text
// once the engine's own switches are cut out of it.
bool Has(std::string_view text, std::string_view a, std::string_view b = {}) {
  // An empty b has to be skipped: searching for an empty text succeeds at position 0 and would
  // report the switch as present.
  return text.find(a) != std::string_view::npos || (!b.empty() && text.find(b) != std::string_view::npos);
}

}  // namespace

std::string JoinCommandLine(const std::vector<std::string>& args) { return Join(args, " "); }

Switches ParseSwitches(const std::vector<std::string>& args, std::string_view commandLine,
                       std::string_view embedded) {
  Switches s;
  s.rehideOnActivate = Has(embedded, "-HIDE", "/HIDE");
  s.hide = Has(commandLine, "-HIDE", "/HIDE") || s.rehideOnActivate;
  s.noTrayIcon = Has(commandLine, "-NOSYSTRAY", "/NOSYSTRAY") || Has(embedded, "-NOSYSTRAY", "/NOSYSTRAY");
  bool embeddedNoStopKey = Has(embedded, "-NOSTOPKEY", "/NOSTOPKEY");
  s.noStopKey = Has(commandLine, "-NOSTOPKEY", "/NOSTOPKEY") || embeddedNoStopKey;
  // Only the embedded switch changes the hint; the same switch on the process's command line
  // leaves the default.
  if (embeddedNoStopKey) s.trayHint = kPlainTrayHint;
  s.keepLogOpen = Has(commandLine, "-KEEPLOGOPEN", "/KEEPLOGOPEN");
  s.pauseOptions = Has(commandLine, "-PAUSE_OPTIONS") || Has(embedded, "-PAUSE_OPTIONS");
  s.compile = args.size() > 1 && Has(TrimBlanks(args[1]), "-COMPILE");
  return s;
}

std::string ScriptParameterText(std::string_view embedded) {
  std::string text(embedded);
  for (std::string_view sw : {"-HIDE", "/HIDE", "-NOSYSTRAY", "/NOSYSTRAY", "-NOSTOPKEY", "/NOSTOPKEY"})
    ReplaceAll(text, sw, "");
  std::string trimmed(TrimBlanks(text));
  // For example "-HIDE /a=1 /b=2" becomes "/a=1 /b=2" after removal and trimming, and "a=1 /b=2"
  // here.
  if (!trimmed.empty() && trimmed[0] == '/') trimmed.erase(0, 1);
  return trimmed;
}

}  // namespace tw::startup
