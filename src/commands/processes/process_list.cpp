// The list of running processes from /proc.
#include "commands/processes/process_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>

#include "interp/text.h"

namespace tw {

namespace {

constexpr size_t kKernelNameMax = 15;  // the kernel cuts short names to 15 bytes

// The first `limit` bytes of a /proc file; empty when it cannot be read.
std::string ReadProcFile(const std::string& path, size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string data(limit, '\0');
  size_t got = 0;
  while (got < limit) {
    ssize_t r = ::read(fd, data.data() + got, limit - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  data.resize(got);
  return data;
}

std::string ReadExeLink(const std::string& dir) {
  std::string link = dir + "/exe";
  std::string buf(256, '\0');
  while (true) {
    ssize_t r = ::readlink(link.c_str(), buf.data(), buf.size());
    if (r < 0) return {};
    if (static_cast<size_t>(r) < buf.size()) {
      buf.resize(static_cast<size_t>(r));
      break;
    }
    if (buf.size() >= 65536) return {};
    buf.resize(buf.size() * 2);
  }
  // The executable file was removed or replaced while the process runs.
  constexpr std::string_view kDeleted = " (deleted)";
  if (buf.size() > kDeleted.size() && buf.ends_with(kDeleted)) buf.resize(buf.size() - kDeleted.size());
  return buf;
}

std::string FileNamePart(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool ParsePid(const char* text, pid_t& pid) {
  if (*text == '\0') return false;
  long v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    if (v > 0x7fffffffL) return false;
  }
  pid = static_cast<pid_t>(v);
  return v > 0;
}

}  // namespace

std::optional<ProcessInfo> ReadProcess(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid);
  ProcessInfo info;
  info.pid = pid;
  info.path = ReadExeLink(dir);
  if (!info.path.empty()) {
    info.name = FileNamePart(info.path);
    return info;
  }
  std::string comm = ReadProcFile(dir + "/comm", 64);
  if (comm.empty()) {
    if (::access(dir.c_str(), F_OK) != 0) return std::nullopt;
  }
  while (!comm.empty() && comm.back() == '\n') comm.pop_back();
  info.name = comm;
  if (comm.size() == kKernelNameMax) {
    std::string cmdline = ReadProcFile(dir + "/cmdline", 4096);
    std::string first = FileNamePart(std::string_view(cmdline.c_str()));
    if (first.size() > comm.size() && first.starts_with(comm)) info.name = first;
  }
  return info;
}

bool IsZombie(pid_t pid) {
  std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat", 512);
  // "pid (short name) S ...": the short name may itself hold ')' and blanks.
  size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  char state = stat[close + 2];
  return state == 'Z' || state == 'X';
}

bool ProcessMatches(const ProcessInfo& process, std::string_view name) {
  if (name.empty()) return false;
  return EqualsNoCase(process.name, name) || (!process.path.empty() && EqualsNoCase(process.path, name));
}

void ForEachPid(const std::function<void(pid_t)>& fn) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc"), ::closedir);
  if (!dir) return;
  while (dirent* ent = ::readdir(dir.get())) {
    pid_t pid;
    if (ParsePid(ent->d_name, pid)) fn(pid);
  }
}

std::vector<ProcessInfo> ListProcesses() {
  std::vector<ProcessInfo> out;
  ForEachPid([&](pid_t pid) {
    std::optional<ProcessInfo> p = ReadProcess(pid);
    if (p && !IsZombie(pid)) out.push_back(std::move(*p));
  });
  return out;
}

std::vector<ProcessInfo> FindProcesses(std::string_view name) {
  std::vector<ProcessInfo> out;
  if (name.empty()) return out;
  ForEachPid([&](pid_t pid) {
    std::optional<ProcessInfo> p = ReadProcess(pid);
    // The zombie test costs one more read, so it is made only for processes that match.
    if (p && ProcessMatches(*p, name) && !IsZombie(pid)) out.push_back(std::move(*p));
  });
  return out;
}

}  // namespace tw
