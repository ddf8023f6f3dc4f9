// Test helpers for the processes family: programs under names no other process has, stand-in
// commands that record their arguments, and environment changes undone at the end of a test.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "commands/processes/process_list.h"
#include "commands/processes/spawn.h"

namespace tw::test {

// A name that no other process on the machine has: a stem, this process's id and a counter.
inline std::string UniqueProgramName(const std::string& stem) {
  static int counter = 0;
  return stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Writes an executable shell script.
inline void WriteShellScript(const std::string& path, const std::string& body) {
  {
    std::ofstream o(path, std::ios::binary);
    o << "#!/bin/sh\n" << body;
  }
  ::chmod(path.c_str(), 0755);
}

// A stand-in command that writes each argument on a line of `argsFile` (written whole at once,
// so a reader never sees half of it).
inline void WriteRecorder(const std::string& path, const std::string& argsFile, int exitCode = 0) {
  WriteShellScript(path, "printf '%s\\n' \"$@\" > '" + argsFile + ".part'\n/bin/mv '" + argsFile +
                             ".part' '" + argsFile + "'\nexit " + std::to_string(exitCode) + "\n");
}

// The file's text once it exists; nothing when it does not appear within the bound.
inline std::optional<std::string> WaitForFile(const std::string& path, int seconds = 20) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (true) {
    std::ifstream i(path, std::ios::binary);
    if (i) return std::string(std::istreambuf_iterator<char>(i), std::istreambuf_iterator<char>());
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A copy of `sleep` in `dir` under a unique name. Whatever runs under that path when the object
// goes away is ended: only this test can have started it.
class UniqueSleep {
 public:
  UniqueSleep(const std::string& dir, const std::string& stem = "TwSleep") {
    m_name = UniqueProgramName(stem);
    m_path = dir + "/" + m_name;
    std::filesystem::copy_file(FindProgram("sleep"), m_path);
    ::chmod(m_path.c_str(), 0755);
  }
  ~UniqueSleep() {
    for (const ProcessInfo& p : FindProcesses(m_path)) ::kill(p.pid, SIGKILL);
    if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
    // Copies started by a script belong to the engine's reaper.
    for (int i = 0; i < 200 && !FindProcesses(m_path).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ReapForgottenChildren();
  }
  UniqueSleep(const UniqueSleep&) = delete;
  UniqueSleep& operator=(const UniqueSleep&) = delete;

  // Starts the copy from the test itself.
  pid_t Start(const std::string& seconds = "300") {
    SpawnResult s = SpawnProgram({m_path, seconds});
    m_pid = s.pid;
    return m_pid;
  }
  const std::string& name() const { return m_name; }
  const std::string& path() const { return m_path; }

 private:
  std::string m_name, m_path;
  pid_t m_pid = -1;
};

// Sets (or, given nothing, removes) an environment variable for the life of the object, then
// restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_old)
      ::setenv(m_name, m_old->c_str(), 1);
    else
      ::unsetenv(m_name);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

}  // namespace tw::test
