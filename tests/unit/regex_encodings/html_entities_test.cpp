// HTML entities: encoding, decoding of named and numeric references, and text that only looks
// like a reference.
#include "commands/regex_encodings/html_entities.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

TEST(HtmlEntities, Encode) {
  EXPECT_EQ(HtmlEncode("a<b & \"c\""), "a&lt;b &amp; &quot;c&quot;");
  EXPECT_EQ(HtmlEncode("'x' > é €"), "'x' &gt; é €");
  EXPECT_EQ(HtmlEncode(""), "");
}

TEST(HtmlEntities, DecodeTable) {
  const std::pair<std::string, std::string> kCases[] = {
      {"&#65;&amp;&lt;", "A&<"},
      {"AT&T", "AT&T"},
      {"&quot;x&quot; &gt; y", "\"x\" > y"},
      {"&amp;lt;", "&lt;"},               // decoded once only
      {"&&amp;", "&&"},
      {"&AMP; &Lt;", "&AMP; &Lt;"},       // names are lower case
      {"&nbsp;&copy;", "&nbsp;&copy;"},   // other names stay
      // numbers: decimal, the hexadecimal notations, spaces and sign
      {"&#x41;&#X41;&#0x41;&#$41;", "AAAA"},
      {"&#  65;&#+66;", "AB"},
      {"&#233;&#x20AC;", "é€"},
      {"&#128512;", "😀"},
      {"&#55357;&#56832;", "😀"},         // a surrogate pair written as two references
      // a character that does not fit ends the number; the value so far counts
      {"&#65abc;x", "Ax"},
      {"&#x41G;", "A"},
      {"&#;", std::string(1, '\0')},
      {"&#x;", std::string(1, '\0')},
      {"&#2147483648;", "\xEF\xBF\xBD"},  // 214748364, not a character
      // codes that are no character become U+FFFD
      {"&#-65;", "\xEF\xBF\xBD"},
      {"&#1114112;", "\xEF\xBF\xBD"},
      {"&#55357;x", "\xEF\xBF\xBDx"},     // a lone surrogate
      {"&#56832;", "\xEF\xBF\xBD"},
      // without a ";" there is no reference: the text stays
      {"&#65", "&#65"},
      {"AT&#T rocks", "AT&#T rocks"},
      {"&#65; &#66", "A &#66"},
  };
  for (const auto& [in, out] : kCases) EXPECT_EQ(HtmlDecode(in), out) << in;
}

TEST(HtmlEntities, DecodeUndoesEncode) {
  const std::string text = "<p class=\"x\">Fish & Chips — 5 € &amp; more</p>";
  EXPECT_EQ(HtmlDecode(HtmlEncode(text)), text);
}

}  // namespace
}  // namespace tw
