// The packaged command line's encoding.
#include "startup/command_line_codec.h"

#include <cstdint>

namespace tw::startup {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// One past the largest six-bit value, so it cannot be mistaken for a character's real value of 0
// to 63.
constexpr uint32_t kNotInAlphabet = 64;

uint32_t SixBits(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return kNotInAlphabet;
}

// Every character of the payload is from the alphabet, "=" only as the last group's padding.
bool WellFormed(std::string_view payload) {
  // An empty payload passes and decodes to an empty text.
  if (payload.size() % 4 != 0) return false;
  size_t data = payload.size();
  // At most two trailing "=" are left out of the scan; one any earlier, as in "x===", fails there
  // because SixBits does not know it.
  if (data >= 4 && payload[data - 1] == '=') {
    --data;
    if (payload[data - 1] == '=') --data;
  }
  for (size_t i = 0; i < data; ++i)
    if (SixBits(payload[i]) == kNotInAlphabet) return false;
  return true;
}

}  // namespace

std::string EncodeCommandLine(std::string_view text) {
  std::string out;
  // Four characters for each started group of three bytes: 4 bytes give 6 / 3 * 4 = 8.
  out.reserve((text.size() + 2) / 3 * 4);
  // "~" works on an int, so the outer uint8_t cast must cut the result back to one byte, or its
  // high bits would spill over the neighbouring bytes of v.
  auto inv = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<uint8_t>(~static_cast<uint8_t>(text[i])));
  };
  size_t i = 0;
  for (; i + 3 <= text.size(); i += 3) {
    uint32_t v = inv(i) << 16 | inv(i + 1) << 8 | inv(i + 2);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += kAlphabet[v & 63];
  }
  size_t rest = text.size() - i;
  // "A" is 0x41, inverted 0xBE: v is 0xBE0000, its top digits are 47 and 32, and the group is
  // "vg==".
  if (rest == 1) {
    uint32_t v = inv(i) << 16;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += "==";
  } else if (rest == 2) {
    uint32_t v = inv(i) << 16 | inv(i + 1) << 8;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += '=';
  }
  return out;
}

std::optional<std::string> DecodeCommandLine(std::string_view payload) {
  if (!WellFormed(payload)) return std::nullopt;
  std::string out;
  out.reserve(payload.size() / 4 * 3);
  for (size_t g = 0; g < payload.size(); g += 4) {
    // Padding counts as zero bits to keep the group at 24 bits.
    auto six = [&](size_t i) { return payload[i] == '=' ? 0 : SixBits(payload[i]); };
    uint32_t v = six(g) << 18 | six(g + 1) << 12 | six(g + 2) << 6 | six(g + 3);
    bool last = g + 4 == payload.size();
    size_t bytes = 3;
    // The third place is tested first, since "xx==" also has "=" in the fourth and would otherwise
    // yield two bytes.
    if (last && payload[g + 2] == '=')
      bytes = 1;
    else if (last && payload[g + 3] == '=')
      bytes = 2;
    // Shifts of 16, 8 and 0 bring each byte down in turn: "vg==" gives 0xBE, inverted back to
    // 0x41.
    for (size_t k = 0; k < bytes; ++k) out += static_cast<char>(~static_cast<uint8_t>(v >> (16 - 8 * k)));
  }
  return out;
}

}  // namespace tw::startup
