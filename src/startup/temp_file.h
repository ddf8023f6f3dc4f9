// Temporary files: the system's temporary folder and private files created in it.
#pragma once

#include <optional>
#include <string>

namespace tw::startup {

// The system's temporary folder with a trailing "/": $TMPDIR trimmed of blanks, "/tmp" when unset
// or empty.
std::string TempFolder();

// A new temporary file, created exclusively with mode 0600 and removed when the object goes away
// (and by the handlers of fileio/live_temp_files.h when a signal ends the process).
class TempFile {
 public:
  // Creates "<TempFolder>vrrtXXXXXX"; when that fails, "<fallbackDir>/<yyyymmddhhnnss>vrrt1a.tmp"
  // (also exclusively). nullopt when neither can be created.
  static std::optional<TempFile> Create(const std::string& fallbackDir);
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&&) = delete;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  const std::string& path() const { return m_path; }
  // The open descriptor, read-write; closed with the object.
  int fd() const { return m_fd; }

 private:
  TempFile(std::string path, int fd);
  std::string m_path;
  int m_fd = -1;
};

}  // namespace tw::startup
