// Starting programs without a shell, and learning when they end.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace tw {

// The exit code reported for a program that is still running.
constexpr int kStillActive = 259;

struct [[nodiscard]] SpawnResult {
  pid_t pid = -1;  // the started process, -1 on failure
  int error = 0;   // errno of the failure, 0 on success
  bool ok() const { return pid > 0; }
};

// Starts argv[0] with the arguments argv[1..]. A program name without "/" is searched for on
// PATH (as it is at the moment of the call). The program gets the engine's environment, its
// standard output and error, /dev/null as standard input (the engine's own console answers are
// read from standard input), no other open files, default signal handling, and a process group
// of its own, so that Ctrl+C on the engine's terminal stops the script but not the programs it
// started. An empty argv fails with ENOENT. A program started with ChildLife::EndsWithEngine
// also gets SIGTERM when the engine ends without ending it first (a crash, SIGKILL): the engine
// waits for such programs, and they are part of its work.
enum class ChildLife { Independent, EndsWithEngine };
SpawnResult SpawnProgram(const std::vector<std::string>& argv, ChildLife life = ChildLife::Independent);

// Ends a started program and everything in its process group: SIGTERM, then SIGKILL when the
// program has not ended after `graceMs`; the program is reaped.
void EndProgramGroup(pid_t pid, int graceMs);

struct ChildState {
  bool ended = false;
  // When ended: the exit status, or 128 + the signal number when a signal ended it.
  int exitCode = kStillActive;
};

// Looks without blocking whether a process started by SpawnProgram has ended; once it has, it
// is reaped and must not be asked about again.
ChildState PollChild(pid_t pid);

// Hands a started process nobody will wait for to the engine, which reaps it after it ends
// (at later starts and at ReapForgottenChildren), so that no ended children pile up.
void ForgetChild(pid_t pid);
void ReapForgottenChildren();

// The program's path found the way SpawnProgram would find it (a name with "/" as it is,
// otherwise the first executable regular file of that name in a PATH folder); empty when there
// is none.
std::string FindProgram(std::string_view program);

}  // namespace tw
