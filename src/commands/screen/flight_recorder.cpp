// The flight recorder: a screen picture and the last log lines for every reported script error.
#include "commands/screen/flight_recorder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "commands/screen/image_files.h"
#include "fileio/atomic_file.h"
#include "interp/variable_store.h"

namespace tw::screen {

namespace {

// Leaves a numbered text file, and a picture when the screen can be captured, for each script
// error up to kMaxRecords. Installation checks the folder first and only then hooks a callback
// into the engine options. The callback shares ownership of the folder name and counter, so copies
// of the options continue one numbering. Trouble with the picture is written into the text file
// instead of being raised as another error.
struct Recorder {
  std::string folder;
  int count = 0;
};

void Record(Recorder& r, Engine& e, const std::string& errorText) {
  if (r.count >= kMaxRecords) return;
  char number[16];
  // Counted before anything is written, so a record that fails still uses up its number.
  std::snprintf(number, sizeof number, "%03d", ++r.count);
  std::string base = r.folder + "/error-" + number;
  std::string text = "error: " + errorText + "\n";
  if (e.HasRun()) text += "script: " + e.run0().MacroName + "\nline: " + std::to_string(e.LineNumber()) + "\n";
  platform::Desktop& desktop = e.desktop();
  if (desktop.Available()) {
    platform::Image screen;
    platform::Result<platform::Rect> bounds = desktop.screen().Bounds();
    // Without bounds there is nothing to capture, and their failure is reported in place of the
    // capture's.
    platform::Status captured = bounds.ok() ? desktop.screen().Capture(bounds.value, screen) : bounds.status;
    std::string saveError;
    if (!captured.ok()) text += "screen: " + captured.message + "\n";
    else if (!SaveImageFile(base + ".png", ImageFormat::Png, screen, saveError)) text += "screen: " + saveError + "\n";
    else text += "screen: " + base + ".png\n";
  } else {
    text += "screen: " + desktop.Availability().message + "\n";
  }
  text += "last log lines:\n";
  for (const std::string& line : e.LogTail()) text += line + "\n";
  if (r.count == kMaxRecords) text += "this is the last record: later errors of this run are not recorded\n";
  (void)fileio::WriteFileAtomically(base + ".log", text);
}

}  // namespace

bool InstallFlightRecorder(EngineOptions& options, const std::string& folder, std::string& error) {
  // Makes only the last folder of the path; its parents must exist.
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    error = "cannot make the folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  // EEXIST is also given for a plain file of that name, so the type is checked separately.
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = folder + " is not a folder";
    return false;
  }
  auto recorder = std::make_shared<Recorder>();
  recorder->folder = folder;
  options.logTailLines = kRecordedLogLines;
  options.onScriptError = [recorder](Engine& e, const std::string& text) { Record(*recorder, e, text); };
  return true;
}

}  // namespace tw::screen
