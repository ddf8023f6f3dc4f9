// The script cipher (SHA-1 key, RC4) and the packaged command line's encoding. The expected
// bytes were computed independently (hashlib's SHA-1 and a separate RC4).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/command_line_codec.h"
#include "startup/rc4.h"
#include "startup/script_cipher.h"

namespace tw::startup {
namespace {

// Checks the startup codecs against fixed bytes and by round trips. A script is enciphered with
// RC4 under the SHA-1 digest of its passphrase; deciphering undoes that, then splits the text into
// lines and converts them to UTF-8. The command line codec is separate: it takes no key and
// reports damaged input through an empty optional. Hex and Unhex let binary results be written as
// readable text.
std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (unsigned char c : bytes) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

// Reads two digits per byte; an odd digit at the end is ignored.
std::string Unhex(std::string_view hex) {
  std::string s;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    s += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return s;
}

TEST(Rc4, KnownVectors) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipherHex;
  } cases[] = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(Rc4Transform(c.key, c.plain)), c.cipherHex) << c.key;
    // RC4 combines the text with a key stream by exclusive or, so the same call both enciphers and
    // deciphers.
    EXPECT_EQ(Rc4Transform(c.key, Unhex(c.cipherHex)), c.plain) << c.key;
  }
}

// The payload is one continuous key stream, however it is fed.
TEST(Rc4, OneStreamAcrossCalls) {
  // The object keeps its place in the key stream between calls. Starting again for the second
  // piece would still give the right first six bytes but wrong ones from the seventh on.
  Rc4 rc4("Secret");
  std::string a = "Attack", b = " at dawn";
  rc4.Apply(a);
  rc4.Apply(b);
  EXPECT_EQ(Hex(a + b), "4543cb48deea40ac797757fb1333");
}

TEST(ScriptCipher, KeyIsSha1OfPassphrase) {
  // The key is the raw 20-byte digest; the 40 digits here are only its printed form.
  EXPECT_EQ(Hex(ScriptKey("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Hex(ScriptKey("tarnwick-default-passphrase")), "7af8b76a29f7a47abeb39b5c46515c084d75ed5c");
}

TEST(ScriptCipher, EnciphersWithTheDigestAsKey) {
  EXPECT_EQ(Hex(EncipherScript("SOWriteLn>hi\r\n", "abc")), "cf135d1883ca1b1800a33976b9c2");
  EXPECT_EQ(Hex(EncipherScript("SOWriteLn>hi\r\n", "tarnwick-default-passphrase")),
            "50a7149eafab0dbd2a72f0907902");
  EXPECT_EQ(EncipherScript("", "abc"), "");
}

TEST(ScriptCipher, DeciphersIntoLinesByTheScriptFileRules) {
  // The UTF-16 inputs give their length because they contain NUL bytes, at which a plain literal
  // would end. The euro sign U+20AC is stored as AC 20 or 20 AC depending on the mark, and must
  // come out as E2 82 AC either way. The literal is broken after \xBF because the c of caf would
  // otherwise be read as another hexadecimal digit.
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF, lone CR, lone LF, last line without end", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"UTF-8 with its mark",
       "\xEF\xBB\xBF"
       "caf\xC3\xA9\r\n",
       {"caf\xC3\xA9"}},
      {"UTF-16 LE with its mark",
       std::string("\xFF\xFE"
                   "S\0=\0\xAC\x20\r\0\n\0x\0",
                   14),
       {"S=\xE2\x82\xAC", "x"}},
      {"UTF-16 BE with its mark", std::string("\xFE\xFF\0S\0=\x20\xAC\0\n\0x", 12), {"S=\xE2\x82\xAC", "x"}},
      {"no mark, Windows-1252 byte", "caf\xE9", {"caf\xC3\xA9"}},
  };
  for (const Case& c : cases) {
    std::string payload = EncipherScript(c.bytes, "abc");
    // A stream cipher adds no padding, so the size stays the same.
    EXPECT_EQ(payload.size(), c.bytes.size()) << c.what;
    EXPECT_EQ(DecipherScriptLines(payload, "abc"), c.lines) << c.what;
  }
  // Another passphrase gives other bytes, not an error.
  EXPECT_NE(DecipherScriptLines(EncipherScript("SOWriteLn>hi", "abc"), "abd"),
            std::vector<std::string>{"SOWriteLn>hi"});
}

// Every bit is inverted before Base64: abc is 61 62 63, which becomes 9E 9D 9C and then np2c.
TEST(CommandLineCodec, EncodesInvertedBytes) {
  struct Case {
    std::string text;
    const char* encoded;
  } cases[] = {
      {"abc", "np2c"}, {"a", "ng=="}, {"ab", "np0="}, {"", ""}, {"/X=1 /Y=two", "0KfCzt/QpsKLiJA="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeCommandLine(c.text), c.encoded) << c.text;
    std::optional<std::string> back = DecodeCommandLine(c.encoded);
    ASSERT_TRUE(back.has_value()) << c.encoded;
    EXPECT_EQ(*back, c.text);
  }
  // 256 bytes leave one over after groups of three, so this round trip also covers a last group
  // with two padding signs.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(DecodeCommandLine(EncodeCommandLine(all)), all);
}

// The payload is read in groups of four characters, and a group yields three bytes, or two or one
// when it ends in padding: np2cnp0= gives 3 + 2 = 5. Empty text is valid and decodes to nothing,
// which is not the same as a refusal.
TEST(CommandLineCodec, EveryCharacterIsChecked) {
  struct Case {
    std::string payload;
    std::optional<size_t> decodedSize;  // nullopt: "Base64: Incorrect string format"
  } cases[] = {
      {"np2c", 3},     {"np0=", 2},     {"ng==", 1},      {"np2cnp0=", 5}, {"", 0},
      {"n", {}},       {"np2", {}},     {"np2cn", {}},    {"np2c==", {}},
      // The damage that keeps the length: a character outside the alphabet anywhere ...
      {"np*c", {}},    {"np2\n", {}},   {"\x80p2c", {}},  {"np2 ", {}},    {"np2c np2", {}},
      {std::string("np\0c", 4), {}},
      // ... or padding anywhere but at the end of the last group.
      {"np0=np2c", {}}, {"np2cnp=x", {}}, {"n===", {}},   {"====", {}},    {"=p2c", {}},
      {"n=2c", {}},
  };
  for (const Case& c : cases) {
    std::optional<std::string> back = DecodeCommandLine(c.payload);
    // Comparing presence first, and fatally, means the size is looked at only when both sides have
    // one.
    ASSERT_EQ(back.has_value(), c.decodedSize.has_value()) << c.payload;
    if (back) EXPECT_EQ(back->size(), *c.decodedSize) << c.payload;
  }
}

}  // namespace
}  // namespace tw::startup
