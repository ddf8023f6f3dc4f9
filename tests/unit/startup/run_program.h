// Runs a program as a child process and collects its standard output, standard error and exit
// code, for the tests that use the real engine binary.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace tw::test {

struct ProgramOutcome {
  std::string out;
  std::string err;
  int exitCode = -1;  // -1 when the program did not exit normally
};

inline std::string ReadAllFrom(int fd) {
  std::string s;
  char buf[4096];
  lseek(fd, 0, SEEK_SET);
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  return s;
}

// Runs argv[0] with the arguments in `cwd`; standard input is /dev/null. `whileRunning`, when
// given, is called with the child's PID before the wait for its end.
inline ProgramOutcome RunProgram(const std::vector<std::string>& argv, const std::string& cwd,
                                 const std::function<void(pid_t)>& whileRunning = {}) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, fileno(out), 1);
  posix_spawn_file_actions_adddup2(&fa, fileno(err), 2);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  std::vector<std::string> store(argv);
  std::vector<char*> args;
  for (std::string& a : store) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  if (whileRunning) whileRunning(pid);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  ProgramOutcome r;
  r.out = ReadAllFrom(fileno(out));
  r.err = ReadAllFrom(fileno(err));
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::fclose(out);
  std::fclose(err);
  return r;
}

}  // namespace tw::test
