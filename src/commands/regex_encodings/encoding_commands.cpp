// Text encodings: the Crypt cipher, Base64 and HTML entities.
#include <string>

#include "commands/regex_encodings/base64.h"
#include "commands/regex_encodings/crypt.h"
#include "commands/regex_encodings/html_entities.h"
#include "commands/regex_encodings/regex_encodings.h"
#include "interp/engine.h"
#include "interp/param_split.h"
#include "interp/text.h"

namespace tw {

namespace {

constexpr const char* kNotBase64 = "DECODE ERROR: SOURCE NOT BASE64";

// A parameter left out reads as an empty string, so the handlers can ask for a position without
// checking how many fields the split gave.
std::string Field(const std::vector<std::string>& f, size_t i) { return i < f.size() ? f[i] : std::string(); }

// Crypt>key,text,result   (the level comes from CRYPT_LEVEL)
void vrCrypt(Engine& e, const std::string& params) {
  auto f = SplitPositional(params, 3);
  std::string key = e.GetVariable(Field(f, 0));
  std::string text = e.GetVariable(Field(f, 1));
  // The level is read at each call, so text has to be deciphered under the same CRYPT_LEVEL it was
  // enciphered with.
  TEncryptionLevel level = CryptLevelFromSetting(e.Setting("CRYPT_LEVEL"));
  e.PutVariable(Field(f, 2), CryptText(key, text, level));
}

// Base64>text,ENCODE|DECODE,result
// The text's bytes are its UTF-8 form; decoded bytes that are not valid UTF-8 read as
// Windows-1252.
void vrBase64(Engine& e, const std::string& params) {
  auto f = SplitPositional(params, 3);
  std::string text = e.GetVariable(Field(f, 0));
  std::string direction = e.GetVariable(Field(f, 1));
  std::string result;
  // Case does not matter for ENCODE, and every other direction, an empty one included, decodes.
  if (UpperAscii(direction) == "ENCODE") {
    result = Base64Encode(text);
  } else if (auto bytes = Base64Decode(text)) {
    result = BytesToUtf8(*bytes);
  } else {
    // Only a character count that is not a multiple of 4 leads here: "ABC" does, while "AB*D"
    // decodes with "*" as 63.
    result = kNotBase64;
  }
  e.PutVariable(Field(f, 2), result);
}

// HTMLEncode>text,result
void vrHTMLEncode(Engine& e, const std::string& params) {
  auto f = SplitPositional(params, 2);
  // Entities already in the text are encoded again: "&amp;" becomes "&amp;amp;".
  e.PutVariable(Field(f, 1), HtmlEncode(e.GetVariable(Field(f, 0))));
}

// HTMLDecode>text,result
void vrHTMLDecode(Engine& e, const std::string& params) {
  auto f = SplitPositional(params, 2);
  // Decoding is a single pass, so "&amp;lt;" becomes "&lt;" and not "<".
  e.PutVariable(Field(f, 1), HtmlDecode(e.GetVariable(Field(f, 0))));
}

}  // namespace

void RegisterEncodingCommands(HandlerRegistry& r) {
  // The handlers are local to this file, so a new one can be reached only once it is listed here.
  static const HandlerDef kHandlers[] = {
      {"vrCrypt", vrCrypt},
      {"vrBase64", vrBase64},
      {"vrHTMLEncode", vrHTMLEncode},
      {"vrHTMLDecode", vrHTMLDecode},
  };
  r.Add(kHandlers);
}

}  // namespace tw
