// Fuzz target: any bytes as a text file. Reading lines by number, in an order the input chooses,
// must give exactly the lines of the whole-file reading; the read-file text and the
// comma-separated split must not fail on anything.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/files/files_lines.h"
#include "commands/files/files_text.h"
#include "interp/text.h"

namespace {

#define FUZZ_CHECK(cond) \
  do {                   \
    if (!(cond)) std::abort(); \
  } while (0)

// The one scratch file, in memory only: it goes with the process however it ends (a time-out
// of the fuzzer too), so nothing is left in /tmp.
struct ScratchFile {
  std::string path;
  ScratchFile() {
    int fd = memfd_create("tw-readfile-fuzz", 0);
    path = "/proc/self/fd/" + std::to_string(fd);
  }
};

const std::string& Path() {
  static const ScratchFile file;
  return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte seeds the order of the reads; the rest is the file.
  unsigned seed = data[0];
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  {
    std::FILE* f = std::fopen(Path().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // Settled files are indexed and remembered: give every input a time of its own so that an
  // earlier index of the same inode and size is never taken for this content.
  static time_t stamp = 1000000000;
  struct timespec times[2] = {{++stamp, 0}, {stamp, 0}};
  utimensat(AT_FDCWD, Path().c_str(), times, 0);

  std::vector<std::string> lines = tw::SplitLines(tw::DecodeTextFile(bytes));
  const int64_t count = static_cast<int64_t>(lines.size());
  for (int64_t k = 0; k <= count + 1; ++k) {
    seed = seed * 1103515245u + 12345u;
    int64_t n = 1 + static_cast<int64_t>(seed >> 8) % (count + 2);
    tw::files::LineResult r = tw::files::ReadLine(Path(), n);
    if (n <= count) {
      FUZZ_CHECK(r.status == tw::files::LineStatus::Ok);
      FUZZ_CHECK(r.text == lines[n - 1]);
    } else {
      FUZZ_CHECK(r.status == tw::files::LineStatus::Eof);
    }
  }
  tw::files::ReadResult whole = tw::files::ReadFileText(Path());
  FUZZ_CHECK(whole.status == tw::files::ReadStatus::Ok);
  for (const std::string& line : lines) (void)tw::files::ParseCsvLine(line);
  return 0;
}
