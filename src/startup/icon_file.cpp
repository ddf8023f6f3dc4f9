// The icon file checks.
#include "startup/icon_file.h"

#include <cstdint>

namespace tw::startup {

namespace {

// Low byte first: 0x01 0x02 gives 0x0201. The uint8_t casts keep bytes from 0x80 up from being
// sign-extended.
uint32_t Le16(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}

uint32_t Le32(std::string_view b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }

}  // namespace

bool IconFileValid(std::string_view bytes) {
  if (bytes.size() < 6) return false;
  if (Le16(bytes, 0) == 77 && Le16(bytes, 2) == 90) return false;
  const size_t count = Le16(bytes, 4);
  // The whole directory must be there before the loop reads it: 2 entries need 38 bytes.
  if (bytes.size() < 6 + 16 * count) return false;
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = 6 + 16 * i;
    // Held in 64 bits, so that the sum below cannot wrap before it is checked.
    const uint64_t size = Le32(bytes, entry + 8);
    const uint64_t offset = Le32(bytes, entry + 12);
    if (offset + size > UINT32_MAX || offset + size > bytes.size()) return false;
  }
  return true;
}

}  // namespace tw::startup
