// RC4 stream cipher.
#include "startup/rc4.h"

#include <string.h>

#include <utility>

namespace tw::startup {

Rc4::Rc4(std::string_view key) {
  for (int i = 0; i < 256; ++i) m_s[i] = static_cast<uint8_t>(i);
  if (key.empty()) return;
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + m_s[i] + static_cast<uint8_t>(key[i % key.size()]));
    std::swap(m_s[i], m_s[j]);
  }
}

// The state is key material: wipe it so it does not linger in freed memory.
Rc4::~Rc4() {
  explicit_bzero(m_s.data(), m_s.size());
  explicit_bzero(&m_i, sizeof m_i);
  explicit_bzero(&m_j, sizeof m_j);
}

void Rc4::Apply(std::string& data) {
  for (char& c : data) {
    m_i = static_cast<uint8_t>(m_i + 1);
    m_j = static_cast<uint8_t>(m_j + m_s[m_i]);
    std::swap(m_s[m_i], m_s[m_j]);
    uint8_t k = m_s[static_cast<uint8_t>(m_s[m_i] + m_s[m_j])];
    c = static_cast<char>(static_cast<uint8_t>(c) ^ k);
  }
}

std::string Rc4Transform(std::string_view key, std::string_view data) {
  Rc4 rc4(key);
  std::string out(data);
  rc4.Apply(out);
  return out;
}

}  // namespace tw::startup
