// The temporary files this process is writing right now, so that they can be removed on every
// way out the process controls: normal returns (their owners), and SIGINT, SIGTERM and SIGHUP
// where the process lets those end it.
#pragma once

namespace tw::fileio {

// Records a temporary file being written. False when the table is full (the file is then
// still removed by its owner, and by the stale-file rule of the next write).
bool RegisterLiveTempFile(const char* path);
void UnregisterLiveTempFile(const char* path);

// Unlinks every recorded file. Async-signal-safe.
void RemoveLiveTempFiles();

// While an object lives, SIGINT, SIGTERM and SIGHUP remove the live temporary files and then end
// the process as the signal would have. The handlers in place before come back afterwards.
class TempCleanupOnSignals {
 public:
  TempCleanupOnSignals();
  ~TempCleanupOnSignals();
  TempCleanupOnSignals(const TempCleanupOnSignals&) = delete;
  TempCleanupOnSignals& operator=(const TempCleanupOnSignals&) = delete;
};

}  // namespace tw::fileio
