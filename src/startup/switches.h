// The process's switches and the script's parameter text. Every switch is a case-sensitive
// substring of the text it is looked for in, so it is found wherever it stands, also inside a
// path or a parameter value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tw::startup {

inline constexpr std::string_view kDefaultTrayHint = "Shift+Esc To Stop";
inline constexpr std::string_view kPlainTrayHint = "Tarnwick";

// The process's command line as one text: the arguments joined by single blanks.
std::string JoinCommandLine(const std::vector<std::string>& args);

struct Switches {
  // -HIDE or /HIDE in either command line: hide the engine's windows.
  bool hide = false;
  // -HIDE or /HIDE in the embedded command line: also hide again whenever the engine is activated.
  bool rehideOnActivate = false;
  // -NOSYSTRAY or /NOSYSTRAY in either: no tray icon and no tray animation.
  bool noTrayIcon = false;
  // -NOSTOPKEY or /NOSTOPKEY in either: the stop and pause keys are not registered.
  bool noStopKey = false;
  // The tray icon's hint: kPlainTrayHint when the embedded command line says -NOSTOPKEY.
  std::string trayHint{kDefaultTrayHint};
  // -KEEPLOGOPEN or /KEEPLOGOPEN in the process command line: the log file stays open.
  bool keepLogOpen = false;
  // -PAUSE_OPTIONS in either: pausing asks whether to terminate.
  bool pauseOptions = false;
  // The first argument, trimmed, contains -COMPILE: package a script (engines without one).
  bool compile = false;
};

// `args` are the process arguments with the program first; `embedded` the decoded command line
// of the container (empty when there is none).
Switches ParseSwitches(const std::vector<std::string>& args, std::string_view commandLine,
                       std::string_view embedded);

// The script's parameter text: the embedded command line without every -HIDE, /HIDE,
// -NOSYSTRAY, /NOSYSTRAY, -NOSTOPKEY and /NOSTOPKEY, trimmed of blanks, and without one leading
// "/". What remains are name=value assignments separated by " /".
std::string ScriptParameterText(std::string_view embedded);

}  // namespace tw::startup
