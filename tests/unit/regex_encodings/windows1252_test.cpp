// Text as Windows-1252 bytes and back.
#include "commands/regex_encodings/windows1252.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

TEST(Windows1252, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string text = Cp1252ToUtf8(all);
  EXPECT_EQ(Utf8ToCp1252(text), all);
}

TEST(Windows1252, CharactersAndLosses) {
  EXPECT_EQ(Utf8ToCp1252("abc"), "abc");
  EXPECT_EQ(Utf8ToCp1252("é€‰Ÿ"), "\xE9\x80\x89\x9F");
  EXPECT_EQ(Utf8ToCp1252("\xC2\x81"), "\x81");        // U+0081, one of the unassigned bytes
  EXPECT_EQ(Utf8ToCp1252("日本 ok Ā😀"), "?? ok ??");  // not in the code page: lost
  EXPECT_EQ(Utf8ToCp1252(std::string("a\xFF" "b")), std::string("a\xFF" "b"));
  EXPECT_EQ(Cp1252ToUtf8("\x80\xE9"), "€é");
}

}  // namespace
}  // namespace tw
