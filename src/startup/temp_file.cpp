// Temporary files.
#include "startup/temp_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "fileio/live_temp_files.h"
#include "interp/text.h"

namespace tw::startup {

// Creates private temporary files, first in the system's folder and then in the caller's. A
// TempFile owns both the descriptor and the file on disk, and keeps the path registered for
// removal by signal until its destructor has deleted it.
std::string TempFolder() {
  const char* env = std::getenv("TMPDIR");
  std::string dir(env ? TrimBlanks(env) : std::string_view{});
  if (dir.empty()) dir = "/tmp";
  if (dir.back() != '/') dir += '/';
  return dir;
}

std::optional<TempFile> TempFile::Create(const std::string& fallbackDir) {
  std::string pattern = TempFolder() + "vrrtXXXXXX";
  // Replaces the six X in place, so pattern holds the real path afterwards.
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);  // exclusive, mode 0600
  if (fd >= 0) return TempFile(pattern, fd);

  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &tm);
  // The stamp counts whole seconds, so a second file in the same folder and second meets O_EXCL
  // and gives nullopt.
  std::string name = fallbackDir + "/" + stamp + "vrrt1a.tmp";
  fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) return TempFile(name, fd);
  return std::nullopt;
}

TempFile::TempFile(std::string path, int fd) : m_path(std::move(path)), m_fd(fd) {
  fileio::RegisterLiveTempFile(m_path.c_str());
}

TempFile::TempFile(TempFile&& other) noexcept : m_path(std::move(other.m_path)), m_fd(other.m_fd) {
  // An empty path and -1 make the source's destructor do nothing; the registration passes on with
  // the path.
  other.m_path.clear();
  other.m_fd = -1;
}

TempFile::~TempFile() {
  if (m_fd >= 0) ::close(m_fd);
  if (m_path.empty()) return;
  ::unlink(m_path.c_str());
  // After the unlink, so a signal in between still finds the path registered.
  fileio::UnregisterLiveTempFile(m_path.c_str());
}

}  // namespace tw::startup
