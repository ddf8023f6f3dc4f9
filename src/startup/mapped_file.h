// A file's bytes mapped read-only into memory, so that a large file can be searched without
// copying it (the start-up check of the engine's own file for an embedded script).
#pragma once

#include <string>
#include <string_view>

#include "startup/file_io.h"

namespace tw::startup {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the whole file; a file that cannot be mapped (one the system reports as empty, like
  // some /proc entries) is read into memory instead.
  IoStatus Open(const std::string& path);
  std::string_view bytes() const;

 private:
  void Close();
  void* m_addr = nullptr;
  size_t m_size = 0;
  std::string m_read;  // the bytes when the file was read rather than mapped
};

}  // namespace tw::startup
