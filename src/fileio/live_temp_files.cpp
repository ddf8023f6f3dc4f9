// The table of temporary files being written, and the signal handlers that remove them.
#include "fileio/live_temp_files.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace tw::fileio {

namespace {

constexpr int kSlots = 16;

// A slot is claimed by compare-exchange on `state` (0 free, 1 being filled, 2 live), so a
// signal handler only ever reads complete paths.
struct Slot {
  std::atomic<int> state{0};
  char path[PATH_MAX];
};
Slot g_slots[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_saved[std::size(kSignals)];

void OnEndingSignal(int sig) {
  RemoveLiveTempFiles();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

bool RegisterLiveTempFile(const char* path) {
  size_t len = std::strlen(path);
  if (len >= PATH_MAX) return false;
  for (Slot& s : g_slots) {
    int expected = 0;
    if (!s.state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(s.path, path, len + 1);
    s.state.store(2);
    return true;
  }
  return false;
}

void UnregisterLiveTempFile(const char* path) {
  for (Slot& s : g_slots) {
    if (s.state.load() != 2 || std::strcmp(s.path, path) != 0) continue;
    s.state.store(0);
    return;
  }
}

void RemoveLiveTempFiles() {
  for (Slot& s : g_slots)
    if (s.state.load() == 2) ::unlink(s.path);
}

TempCleanupOnSignals::TempCleanupOnSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnEndingSignal;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &sa, &g_saved[i]);
}

TempCleanupOnSignals::~TempCleanupOnSignals() {
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &g_saved[i], nullptr);
}

}  // namespace tw::fileio
