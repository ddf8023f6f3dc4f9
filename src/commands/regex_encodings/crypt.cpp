// THSCrypt: the stream cipher of the Crypt command.
#include "commands/regex_encodings/crypt.h"

#include "commands/regex_encodings/windows1252.h"

namespace tw {

namespace {

// The cipher's fixed constants. Every engine that is to read text another one enciphered must
// use the same values, so they never change.
//
// A register steps with a 1 when its lowest bit is 1: it becomes (register XOR (mask >> 1)) OR
// its one-mask. Otherwise it is shifted right by one and ANDed with its zero-mask (the
// complement of the one-mask). Each mask has bit 1 set, so the XOR clears the lowest bit: without
// that a register would yield 1 for ever. With these values every register runs for more than
// two million steps before its state repeats (checked for typical keys).
constexpr uint32_t m_nMaskA = 0xB4BCD35E;
constexpr uint32_t m_nMaskB = 0x9E3779B6;
constexpr uint32_t m_nMaskC = 0xE1F2A396;
constexpr uint32_t m_nRot1A = 0xC0000000;
constexpr uint32_t m_nRot1B = 0xE0000000;
constexpr uint32_t m_nRot1C = 0xF0000000;
constexpr uint32_t m_nRot0A = ~m_nRot1A;
constexpr uint32_t m_nRot0B = ~m_nRot1B;
constexpr uint32_t m_nRot0C = ~m_nRot1C;

// The value a register takes when the key leaves it at 0, per level (weak, medium, strong).
constexpr uint32_t kDefaultA[3] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372};
constexpr uint32_t kDefaultB[3] = {0xA54FF53A, 0x510E527F, 0x9B05688C};
constexpr uint32_t kDefaultC[3] = {0x1F83D9AB, 0x5BE0CD19, 0xCBBB9D5D};

bool Step(uint32_t& reg, uint32_t mask, uint32_t rot1, uint32_t rot0) {
  if (reg & 1) {
    reg = (reg ^ (mask >> 1)) | rot1;
    return true;
  }
  reg = (reg >> 1) & rot0;
  return false;
}

uint32_t LoadRegister(const std::string& key, size_t first) {
  uint32_t reg = 0;
  for (size_t i = first; i < first + 4; ++i) reg = (reg << 8) | static_cast<unsigned char>(key[i]);
  return reg;
}

}  // namespace

TEncryptionLevel CryptLevelFromSetting(std::string_view value) {
  if (value == "2") return TEncryptionLevel::elMedium64bit;
  if (value == "3") return TEncryptionLevel::elStrong96bit;
  return TEncryptionLevel::elWeak32bit;
}

THSCrypt::THSCrypt(std::string_view keyIn, TEncryptionLevel level) : m_level(level) {
  std::string key = keyIn.empty() ? std::string(1, '\0') : std::string(keyIn);
  for (size_t i = 0; key.size() < 12; ++i) key += key[i];
  switch (level) {
    case TEncryptionLevel::elWeak32bit:
      m_nLFShiftRegA = LoadRegister(key, 0);
      m_nLFShiftRegB = m_nLFShiftRegC = m_nLFShiftRegA;
      break;
    case TEncryptionLevel::elMedium64bit:
      m_nLFShiftRegA = LoadRegister(key, 0);
      m_nLFShiftRegB = LoadRegister(key, 4);
      m_nLFShiftRegC = m_nLFShiftRegB;
      break;
    case TEncryptionLevel::elStrong96bit:
      m_nLFShiftRegA = LoadRegister(key, 0);
      m_nLFShiftRegB = LoadRegister(key, 4);
      m_nLFShiftRegC = LoadRegister(key, 8);
      break;
  }
  size_t l = static_cast<size_t>(level);
  if (m_nLFShiftRegA == 0) m_nLFShiftRegA = kDefaultA[l];
  if (m_nLFShiftRegB == 0) m_nLFShiftRegB = kDefaultB[l];
  if (m_nLFShiftRegC == 0) m_nLFShiftRegC = kDefaultC[l];
}

bool THSCrypt::StepA() { return Step(m_nLFShiftRegA, m_nMaskA, m_nRot1A, m_nRot0A); }
bool THSCrypt::StepB() { return Step(m_nLFShiftRegB, m_nMaskB, m_nRot1B, m_nRot0B); }
bool THSCrypt::StepC() { return Step(m_nLFShiftRegC, m_nMaskC, m_nRot1C, m_nRot0C); }

uint8_t THSCrypt::NextKeyByte() {
  uint32_t byte = 0;
  if (m_level == TEncryptionLevel::elWeak32bit) {
    for (int i = 0; i < 8; ++i) byte = (byte << 1) | (StepA() ? 1u : 0u);
    return static_cast<uint8_t>(byte);
  }
  bool bitB = m_nLFShiftRegB & 1;
  bool bitC = m_nLFShiftRegC & 1;
  for (int i = 0; i < 8; ++i) {
    if (StepA())
      bitB = StepB();
    else
      bitC = StepC();
    byte = (byte << 1) | ((bitB != bitC) ? 1u : 0u);
  }
  return static_cast<uint8_t>(byte);
}

void THSCrypt::Transform(std::string& bytes) {
  for (char& c : bytes) c = static_cast<char>(static_cast<uint8_t>(c) ^ NextKeyByte());
}

std::string CryptText(std::string_view key, std::string_view text, TEncryptionLevel level) {
  std::string bytes = Utf8ToCp1252(text);
  THSCrypt cipher(Utf8ToCp1252(key), level);
  cipher.Transform(bytes);
  return Cp1252ToUtf8(bytes);
}

}  // namespace tw
