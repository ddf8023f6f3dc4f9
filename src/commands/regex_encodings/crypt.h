// THSCrypt: the stream cipher of the Crypt command. Up to three 32-bit shift registers loaded
// from a key produce a key stream that is XORed onto the bytes, so enciphering and deciphering
// are the same operation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

enum class TEncryptionLevel { elWeak32bit, elMedium64bit, elStrong96bit };

// The level the CRYPT_LEVEL setting selects: "2" medium, "3" strong, anything else weak.
TEncryptionLevel CryptLevelFromSetting(std::string_view value);

class THSCrypt {
 public:
  // Loads the registers from the key's bytes (a single byte 0 when the key is empty).
  THSCrypt(std::string_view key, TEncryptionLevel level);

  // The next byte of key stream; the first bit generated is the most significant.
  uint8_t NextKeyByte();
  // XORs every byte of `bytes` with the key stream, in place.
  void Transform(std::string& bytes);

 private:
  bool StepA();
  bool StepB();
  bool StepC();

  TEncryptionLevel m_level;
  uint32_t m_nLFShiftRegA = 0;
  uint32_t m_nLFShiftRegB = 0;
  uint32_t m_nLFShiftRegC = 0;
};

// Crypt on text: the text's Windows-1252 bytes (characters that code page cannot hold become
// "?") are transformed and read back one Windows-1252 character per byte. The key is taken as
// its Windows-1252 bytes too. Applying it twice with the same key and level gives back the text
// whenever the text fits that code page.
std::string CryptText(std::string_view key, std::string_view text, TEncryptionLevel level);

}  // namespace tw
