// Base64: the RFC 4648 vectors both ways and the lenient decoder's rules.
#include "commands/regex_encodings/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

TEST(Base64, Rfc4648VectorsBothWays) {
  const std::pair<std::string, std::string> kVectors[] = {
      {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : kVectors) {
    EXPECT_EQ(Base64Encode(plain), encoded);
    EXPECT_EQ(Base64Decode(encoded), plain) << encoded;
  }
}

TEST(Base64, EveryByteValueRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (size_t n : {0u, 1u, 2u, 3u, 255u, 256u}) {
    std::string part = all.substr(0, n);
    EXPECT_EQ(Base64Decode(Base64Encode(part)), part) << n;
  }
  EXPECT_EQ(Base64Encode("\x9E\x9D\x9C"), "np2c");
  EXPECT_EQ(Base64Encode("\xFB\xFF\xBF"), "+/+/");
}

TEST(Base64, LengthNotAMultipleOfFourIsRefused) {
  for (const char* bad : {"a", "ab", "abc", "Zg=", "Zm9vY", "é"})
    EXPECT_EQ(Base64Decode(bad), std::nullopt) << bad;
}

TEST(Base64, LenientDecoding) {
  // Any character outside letters, digits and "+" counts as 63, like "/".
  EXPECT_EQ(Base64Decode("////"), "\xFF\xFF\xFF");
  EXPECT_EQ(Base64Decode("_-*."), "\xFF\xFF\xFF");
  // A character beyond ASCII is one character (63), however many bytes it takes.
  EXPECT_EQ(Base64Decode("é///"), "\xFF\xFF\xFF");
  EXPECT_EQ(Base64Decode("Zg=x"), "f");      // "=" third in the last group: one byte
  EXPECT_EQ(Base64Decode("Zm8="), "fo");     // "=" fourth: two bytes
  // "=" anywhere else is just another 63.
  EXPECT_EQ(Base64Decode("Zg==Zg=="), std::string("f\x0F\xFF" "f"));
  EXPECT_EQ(Base64Decode("=AAA"), std::string("\xFC\0\0", 3));
}

}  // namespace
}  // namespace tw
