// The Crypt cipher: round trips at every level, key loading, lost characters and the fixed key
// stream that engines must share.
#include "commands/regex_encodings/crypt.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "commands/regex_encodings/windows1252.h"

namespace tw {
namespace {

constexpr TEncryptionLevel kLevels[] = {TEncryptionLevel::elWeak32bit, TEncryptionLevel::elMedium64bit,
                                        TEncryptionLevel::elStrong96bit};

std::string AllBytesAsText() {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  return Cp1252ToUtf8(all);
}

std::string KeyStream(std::string_view key, TEncryptionLevel level, size_t n) {
  THSCrypt c(key, level);
  std::string out;
  for (size_t i = 0; i < n; ++i) out += static_cast<char>(c.NextKeyByte());
  return out;
}

TEST(Crypt, TwiceWithTheSameKeyGivesTheTextBack) {
  const std::string texts[] = {"", "Hello, World", "Grüße – 5 € ‰ œ Ÿ", "line1\r\nline2\t", AllBytesAsText()};
  const std::string keys[] = {"", "k", "secret", "a key longer than twelve characters", "clé€"};
  for (TEncryptionLevel level : kLevels) {
    for (const std::string& key : keys) {
      for (const std::string& text : texts) {
        std::string once = CryptText(key, text, level);
        if (!text.empty()) {
          EXPECT_NE(once, text) << key;
        }
        EXPECT_EQ(CryptText(key, once, level), text) << "key " << key << " level " << static_cast<int>(level);
      }
    }
  }
}

TEST(Crypt, CharactersOutsideWindows1252AreLost) {
  for (TEncryptionLevel level : kLevels)
    EXPECT_EQ(CryptText("k", CryptText("k", "日本 ok €", level), level), "?? ok €");
}

TEST(Crypt, LevelAndKeyChangeTheCipherText) {
  const std::string text = "The same text under different keys and levels";
  std::set<std::string> seen;
  for (TEncryptionLevel level : kLevels)
    for (const char* key : {"abcdefghijkl", "abcdefghijkm", "zbcdefghijkl"}) seen.insert(CryptText(key, text, level));
  // Weak uses characters 1-4 only and medium 1-8, so a change in character 12 shows at strong only.
  EXPECT_EQ(seen.size(), 7u);
}

TEST(Crypt, KeyLoading) {
  const size_t n = 64;
  // A short key repeats itself up to 12 characters.
  for (TEncryptionLevel level : kLevels) {
    EXPECT_EQ(KeyStream("ab", level, n), KeyStream("abababababab", level, n));
    EXPECT_EQ(KeyStream("abcde", level, n), KeyStream("abcdeabcdeab", level, n));
    EXPECT_EQ(KeyStream("", level, n), KeyStream(std::string(1, '\0'), level, n));
    // Characters after the twelfth play no part.
    EXPECT_EQ(KeyStream("abcdefghijkl", level, n), KeyStream("abcdefghijklXYZ", level, n));
  }
  // Weak: A from 1-4, B and C equal to A.
  EXPECT_EQ(KeyStream("abcdXXXXYYYY", TEncryptionLevel::elWeak32bit, n),
            KeyStream("abcdZZZZWWWW", TEncryptionLevel::elWeak32bit, n));
  // Medium: B from 5-8, C equal to B.
  EXPECT_EQ(KeyStream("abcdefghXXXX", TEncryptionLevel::elMedium64bit, n),
            KeyStream("abcdefghYYYY", TEncryptionLevel::elMedium64bit, n));
  EXPECT_NE(KeyStream("abcdefghXXXX", TEncryptionLevel::elMedium64bit, n),
            KeyStream("abcdefgiXXXX", TEncryptionLevel::elMedium64bit, n));
}

TEST(Crypt, KeyStreamNeverSettles) {
  // Registers that lock up would leave the text in the clear or XOR it with one repeated byte.
  for (TEncryptionLevel level : kLevels) {
    for (const std::string& key : {std::string(), std::string("k"), std::string(12, '\xFF'), std::string("\x01")}) {
      std::string ks = KeyStream(key, level, 4096);
      std::set<char> distinct(ks.begin(), ks.end());
      EXPECT_GT(distinct.size(), 16u) << "level " << static_cast<int>(level);
      EXPECT_EQ(ks.find(std::string(16, ks[2048])), std::string::npos);
    }
  }
}

TEST(Crypt, KeyStreamIsFixed) {
  // Text enciphered by one engine must decipher in another: these bytes never change.
  auto hex = [](const std::string& s) {
    std::string h;
    char buf[3];
    for (unsigned char c : s) snprintf(buf, sizeof buf, "%02x", c), h += buf;
    return h;
  };
  EXPECT_EQ(hex(KeyStream("Tarnwick", TEncryptionLevel::elWeak32bit, 12)), "448154a555042a8512954292");
  EXPECT_EQ(hex(KeyStream("Tarnwick", TEncryptionLevel::elMedium64bit, 12)), "38d32aec25ae6a3a31ea15dd");
  EXPECT_EQ(hex(KeyStream("Tarnwick", TEncryptionLevel::elStrong96bit, 12)), "da28150ceab36a2a482a2215");
  EXPECT_EQ(hex(KeyStream("", TEncryptionLevel::elStrong96bit, 12)), "cb00746aea0131951468e8f4");
}

TEST(Crypt, LevelSetting) {
  EXPECT_EQ(CryptLevelFromSetting("2"), TEncryptionLevel::elMedium64bit);
  EXPECT_EQ(CryptLevelFromSetting("3"), TEncryptionLevel::elStrong96bit);
  for (const char* other : {"1", "", "%CRYPT_LEVEL%", " 3", "03", "4"})
    EXPECT_EQ(CryptLevelFromSetting(other), TEncryptionLevel::elWeak32bit) << other;
}

}  // namespace
}  // namespace tw
