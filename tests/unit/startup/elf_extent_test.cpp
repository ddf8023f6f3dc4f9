// Measuring the engine's own ELF image, which decides whether its file can hold packaged tags.
#include "startup/elf_extent.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace tw::startup {
namespace {

// Reads the running test binary itself, so the cases start from a real linked ELF file and not
// from a hand-built header.
std::string SelfBytes() {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes sizeof(T) bytes over the string in place. Callers spell out T because it must have the
// width of the header field, and offset + sizeof(T) must lie inside the string, which is not
// checked here.
template <class T>
void Poke(std::string& file, size_t offset, T value) {
  std::memcpy(file.data() + offset, &value, sizeof value);
}

TEST(ElfImageSize, AppendedBytesAreOutsideTheImage) {
  const std::string self = SelfBytes();
  ASSERT_GT(self.size(), 4096u);
  // A linked program ends with its section headers: the whole file is the image.
  EXPECT_EQ(ElfImageSize(self), self.size());
  // The tail adds 11 + 3000 + 11 = 3022 bytes, yet the result must not move: the size comes from
  // the headers, not from the file's length.
  std::string packaged = self + "SO!#SCRIPT1" + std::string(3000, 'x') + "EO!#SCRIPT1";
  EXPECT_EQ(ElfImageSize(packaged), self.size());
}

TEST(ElfImageSize, FilesThatCannotBeMeasured) {
  const std::string self = SelfBytes();
  std::string noSections = self;
  Poke<uint64_t>(noSections, offsetof(Elf64_Ehdr, e_shoff), 0);  // as a compressed program has
  std::string farSections = self;
  // This is 2^64 - 9. Adding even one 64-byte section header wraps round to 55, which a plain
  // "offset + size <= file size" check would accept.
  Poke<uint64_t>(farSections, offsetof(Elf64_Ehdr, e_shoff), ~uint64_t{0} - 8);
  std::string manySections = self;
  // 65535 entries of 64 bytes need 4194240 bytes after e_shoff.
  Poke<uint16_t>(manySections, offsetof(Elf64_Ehdr, e_shnum), 0xffff);
  std::string oddEntrySize = self;
  Poke<uint16_t>(oddEntrySize, offsetof(Elf64_Ehdr, e_phentsize), 12);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a program", "#!/bin/sh\necho hello\n"},
      {"only the magic", std::string(ELFMAG, SELFMAG)},
      {"the header alone", self.substr(0, sizeof(Elf64_Ehdr))},
      {"cut in half", self.substr(0, self.size() / 2)},
      {"no section headers", noSections},
      {"section headers past the end", farSections},
      {"more section headers than the file holds", manySections},
      {"a program header size of another layout", oddEntrySize},
  };
  for (const Case& c : cases) EXPECT_FALSE(ElfImageSize(c.bytes).has_value()) << c.what;
}

}  // namespace
}  // namespace tw::startup
