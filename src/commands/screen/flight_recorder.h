// The flight recorder of `tarnwick run --record-errors DIR`: every reported script error leaves
// a picture of the screen and the run's last log lines in DIR.
#pragma once

#include <string>

#include "interp/engine.h"

namespace tw::screen {

// How many log lines each record keeps.
inline constexpr size_t kRecordedLogLines = 50;
// How many errors a process records: a script that fails in a loop under IGNOREERRORS or an
// error handler must not fill the disk with screen pictures. The last record says so.
inline constexpr int kMaxRecords = 100;

// Sets `options` up to record into `folder` (created when missing): error-NNN.png, a capture of
// the whole screen (left out without a desktop), and error-NNN.log, the error, its line and the
// last log lines. NNN counts the errors of the process from 001, up to kMaxRecords. False with `error` set when the
// folder cannot be made.
bool InstallFlightRecorder(EngineOptions& options, const std::string& folder, std::string& error);

}  // namespace tw::screen
