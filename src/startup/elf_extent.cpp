// Measuring an ELF image from its headers (64- and 32-bit, either byte order of the host).
#include "startup/elf_extent.h"

#include <elf.h>

#include <algorithm>
#include <cstring>

namespace tw::startup {

namespace {

template <class T>
bool ReadAt(std::string_view file, uint64_t offset, T& out) {
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, file.data() + offset, sizeof(T));
  return true;
}

// The end of [offset, offset + size), or nullopt when it overflows or leaves the file.
std::optional<uint64_t> EndOf(std::string_view file, uint64_t offset, uint64_t size) {
  if (offset > file.size() || size > file.size() - offset) return std::nullopt;
  return offset + size;
}

template <class Ehdr, class Phdr, class Shdr>
std::optional<size_t> ImageSize(std::string_view file) {
  Ehdr eh;
  if (!ReadAt(file, 0, eh)) return std::nullopt;
  if (eh.e_phnum != 0 && eh.e_phentsize != sizeof(Phdr)) return std::nullopt;
  if (eh.e_shnum != 0 && eh.e_shentsize != sizeof(Shdr)) return std::nullopt;
  uint64_t end = sizeof(Ehdr);
  std::optional<uint64_t> table = EndOf(file, eh.e_phoff, uint64_t{eh.e_phnum} * sizeof(Phdr));
  if (!table) return std::nullopt;
  end = std::max(end, *table);
  for (unsigned i = 0; i < eh.e_phnum; ++i) {
    Phdr ph;
    if (!ReadAt(file, eh.e_phoff + uint64_t{i} * sizeof(Phdr), ph)) return std::nullopt;
    std::optional<uint64_t> e = EndOf(file, ph.p_offset, ph.p_filesz);
    if (!e) return std::nullopt;
    end = std::max(end, *e);
  }
  // Without section headers (a stripped or compressed file) the headers above are all there is
  // to go by, which may not reach the file's last bytes: such a file is not measured.
  if (eh.e_shnum == 0 || eh.e_shoff == 0) return std::nullopt;
  table = EndOf(file, eh.e_shoff, uint64_t{eh.e_shnum} * sizeof(Shdr));
  if (!table) return std::nullopt;
  end = std::max(end, *table);
  for (unsigned i = 0; i < eh.e_shnum; ++i) {
    Shdr sh;
    if (!ReadAt(file, eh.e_shoff + uint64_t{i} * sizeof(Shdr), sh)) return std::nullopt;
    if (sh.sh_type == SHT_NOBITS) continue;
    std::optional<uint64_t> e = EndOf(file, sh.sh_offset, sh.sh_size);
    if (!e) return std::nullopt;
    end = std::max(end, *e);
  }
  return static_cast<size_t>(end);
}

}  // namespace

std::optional<size_t> ElfImageSize(std::string_view file) {
  if (file.size() < EI_NIDENT || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0) return std::nullopt;
  const bool hostLittle = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
  if (file[EI_DATA] != (hostLittle ? ELFDATA2LSB : ELFDATA2MSB)) return std::nullopt;
  if (file[EI_CLASS] == ELFCLASS64) return ImageSize<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(file);
  if (file[EI_CLASS] == ELFCLASS32) return ImageSize<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(file);
  return std::nullopt;
}

}  // namespace tw::startup
