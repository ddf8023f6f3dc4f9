// RC4 stream cipher: the standard key schedule and generator, no key-stream bytes discarded.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw::startup {

class Rc4 {
 public:
  // Key of 1 to 256 bytes.
  explicit Rc4(std::string_view key);
  ~Rc4();
  Rc4(const Rc4&) = delete;
  Rc4& operator=(const Rc4&) = delete;

  // XORs the next bytes of the key stream into `data`; successive calls continue one stream.
  void Apply(std::string& data);

 private:
  std::array<uint8_t, 256> m_s{};
  uint8_t m_i = 0;
  uint8_t m_j = 0;
};

// One whole enciphering (or deciphering: RC4 is its own inverse) with a fresh key schedule.
std::string Rc4Transform(std::string_view key, std::string_view data);

}  // namespace tw::startup
