// The list of running processes, read from /proc, and the name rule that matches them.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct ProcessInfo {
  pid_t pid = 0;
  // The executable's full path; empty when /proc/PID/exe cannot be read (another user's
  // process, a kernel thread).
  std::string path;
  // The file name of `path`; without a path, the kernel's short name of the process (or the
  // file name of its first argument when the short name is a cut-off start of it).
  std::string name;
};

// One process's entry; nothing when the process does not exist (any more).
std::optional<ProcessInfo> ReadProcess(pid_t pid);

// True when the process has ended and waits to be reaped by its parent.
bool IsZombie(pid_t pid);

// A process matches a name when its file name or its whole executable path equals the name,
// ASCII letters compared without case. An empty name matches nothing.
bool ProcessMatches(const ProcessInfo& process, std::string_view name);

// Calls `fn` with the id of every process in /proc, in /proc order.
void ForEachPid(const std::function<void(pid_t)>& fn);

// Every running process (ended ones waiting for their parent left out), in /proc order.
std::vector<ProcessInfo> ListProcesses();

// The running processes that match `name`.
std::vector<ProcessInfo> FindProcesses(std::string_view name);

}  // namespace tw
