// The packaged command line's encoding.
#include "startup/command_line_codec.h"

#include <cstdint>

namespace tw::startup {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

uint32_t SixBits(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0' + 52);
  if (c == '+') return 62;
  return 63;
}

}  // namespace

std::string EncodeCommandLine(std::string_view text) {
  std::string out;
  out.reserve((text.size() + 2) / 3 * 4);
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
  if (payload.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(payload.size() / 4 * 3);
  for (size_t g = 0; g < payload.size(); g += 4) {
    uint32_t v = SixBits(payload[g]) << 18 | SixBits(payload[g + 1]) << 12 | SixBits(payload[g + 2]) << 6 |
                 SixBits(payload[g + 3]);
    bool last = g + 4 == payload.size();
    size_t bytes = 3;
    if (last && payload[g + 2] == '=')
      bytes = 1;
    else if (last && payload[g + 3] == '=')
      bytes = 2;
    for (size_t k = 0; k < bytes; ++k) out += static_cast<char>(~static_cast<uint8_t>(v >> (16 - 8 * k)));
  }
  return out;
}

}  // namespace tw::startup
