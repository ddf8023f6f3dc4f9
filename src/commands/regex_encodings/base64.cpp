// Base64 with the engine's lenient decoder.
#include "commands/regex_encodings/base64.h"

#include <cstdint>
#include <vector>

namespace tw {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// There is no failure value: "=" and the 0x80 placeholder also come out as 63, so the decoder
// itself has to drop the bytes that padding produced.
uint32_t SextetOf(uint32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp - 'A';
  if (cp >= 'a' && cp <= 'z') return cp - 'a' + 26;
  if (cp >= '0' && cp <= '9') return cp - '0' + 52;
  if (cp == '+') return 62;
  return 63;
}

// The characters of UTF-8 `text` (counted like CodePointCount: every byte that is not a
// continuation byte starts one): ASCII as themselves, every other character as 0x80, which is
// all decoding needs to know about it.
std::vector<uint32_t> Characters(std::string_view text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) != 0x80) out.push_back(c < 0x80 ? c : 0x80);
  }
  return out;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  // Each started group of 3 bytes takes 4 characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // The step through unsigned char matters: a negative char would sign-extend, set the high bits
  // of v and push the index past the end of kAlphabet.
  auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = b(i) << 16 | b(i + 1) << 8 | b(i + 2);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest == 1) {
    // The missing bytes count as zero bits: "A" (0x41) gives sextets 16 and 16, so "QQ==".
    uint32_t v = b(i) << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    uint32_t v = b(i) << 16 | b(i + 1) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  std::vector<uint32_t> cs = Characters(text);
  // Spaces and line breaks count as characters here too. Empty text passes and decodes to an empty
  // string.
  if (cs.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(cs.size() / 4 * 3);
  for (size_t g = 0; g < cs.size(); g += 4) {
    uint32_t v = SextetOf(cs[g]) << 18 | SextetOf(cs[g + 1]) << 12 | SextetOf(cs[g + 2]) << 6 | SextetOf(cs[g + 3]);
    size_t n = 3;
    if (g + 4 == cs.size()) {
      // The third position is tested first because "==" also has "=" in the fourth. "QQ==" gives v
      // = 0x410FFF, and only its top byte 0x41 is kept.
      if (cs[g + 2] == '=')
        n = 1;
      else if (cs[g + 3] == '=')
        n = 2;
    }
    out += static_cast<char>(v >> 16);
    if (n > 1) out += static_cast<char>((v >> 8) & 0xFF);
    if (n > 2) out += static_cast<char>(v & 0xFF);
  }
  return out;
}

}  // namespace tw
