// The two ways the engine starts programs: from a command line (optionally waiting for it) and
// by handing a file to the desktop (documents open in their application). Used by the run and
// execute-file commands.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

class Engine;

enum class StartWait {
  None,      // return at once
  ForInput,  // wait until the program is ready for input (see kReadyForInputSettleMs)
  ForEnd,    // wait until the program ends
};

// A program is ready for input once its first window is on the desktop. Programs that show no
// window of their own (console programs, launchers whose window belongs to another process) are
// given up on after kFirstWindowLimitMs. Without a desktop, the wait lasts kReadyForInputSettleMs.
// Either wait also ends when the program ends.
constexpr int kFirstWindowLimitMs = 10000;
constexpr int kReadyForInputSettleMs = 500;

struct [[nodiscard]] StartResult {
  bool started = false;
  int exitCode = -1;  // once started: the exit code, or kStillActive (259) while it still runs
  int error = 0;      // errno of a failed start
};

// Starts a command line split into program and arguments (no shell) and waits as asked.
// Every wait ends early when the script is stopped; the program keeps running then and the
// result is kStillActive. The window mode of the desktop the language comes from has no
// equivalent here and is not taken.
StartResult WinExecAndWait32V2(Engine& e, std::string_view commandLine, StartWait wait);

enum class Elevation { No, Yes };

struct [[nodiscard]] ShellExecResult {
  bool ok = true;
  std::string failure;  // why it failed, for the error message
  int exitCode = -1;    // with a wait: the exit code, or kStillActive when stopped first
};

// Hands a file to the desktop. An executable file (a path, a file in the working folder or a
// program on PATH) is started with `parameters` split into arguments; any other file or a URL
// is opened with xdg-open, which takes no parameters, so `parameters` are not passed on then.
// With Elevation::Yes the file is started through pkexec (the file with its arguments); it fails
// when pkexec is not available. `wait` waits (interruptibly) until the started program ends.
ShellExecResult DoShellExec(Engine& e, const std::string& file, const std::string& parameters,
                            Elevation elevate, bool wait);

// Waits until a started program ends, the script is stopped or `limitMs` (when not negative)
// has passed. Returns the exit code, or kStillActive when it still runs; a program still
// running is handed to the engine's reaper. A program waited for to its end (`limitMs` below 0)
// is part of the run: when the script is stopped it is ended with its process group.
int WaitForChild(Engine& e, pid_t pid, int64_t limitMs);

}  // namespace tw
