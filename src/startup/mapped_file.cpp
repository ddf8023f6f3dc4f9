/*
 * Gives a file's bytes as one view, backed by a read-only mapping where possible and otherwise by
 * a copy in memory; the view lasts until the next Open or the object's end.
 */
#include "startup/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::startup {

MappedFile::~MappedFile() { Close(); }

void MappedFile::Close() {
  if (m_addr) ::munmap(m_addr, m_size);
  m_addr = nullptr;
  m_size = 0;
  m_read.clear();
}

IoStatus MappedFile::Open(const std::string& path) {
  // Releases an earlier mapping, so a failed Open leaves the object empty.
  Close();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return IoStatus::FromErrno("Cannot open", path);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    void* addr = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (addr != MAP_FAILED) {
      ::close(fd);
      // The mapping outlives the closed descriptor.
      m_addr = addr;
      m_size = static_cast<size_t>(st.st_size);
      return {};
    }
  }
  ::close(fd);
  return ReadFileBytes(path, m_read);
}

std::string_view MappedFile::bytes() const {
  return m_addr ? std::string_view(static_cast<const char*>(m_addr), m_size) : std::string_view(m_read);
}

}  // namespace tw::startup
