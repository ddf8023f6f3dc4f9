// Fuzz target: any bytes read as an INI file. The text must re-serialise byte for byte, and each
// write must read back and keep every other line.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "commands/ini_registry/ini_file.h"
#include "interp/text.h"
#include "line_checks.h"

namespace {

// The lines of `before` appear in `after` in order, except at most one (a replaced entry).
bool KeepsLines(std::string_view before, std::string_view after) {
  return tw::fuzz::KeepsAllButOneLine(tw::SplitRawLines(before), after);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  tw::IniDocument doc = tw::IniDocument::Parse(bytes);
  if (!doc.RoundTrips()) return 0;  // such files are never rewritten
  FUZZ_CHECK(doc.Serialize() == bytes);

  // Names and a value taken from the input itself (as UTF-8, like script variables).
  std::string text = tw::BytesToUtf8(bytes.substr(0, 40));
  size_t cut = text.size() / 2;
  std::string inputSection = text.substr(0, cut), inputKey = text.substr(cut);

  const std::pair<std::string, std::string> targets[] = {
      {"a", "k"}, {"A", "new key"}, {"fresh", "x"}, {inputSection, "k"}, {"a", inputKey}};
  std::string before = tw::DecodeEditableText(bytes).text;
  // Two edits per input, chosen by its last byte, keep the target fast.
  unsigned pick = size ? static_cast<unsigned char>(bytes.back()) : 0;
  for (const auto& [section, key] : {targets[pick % std::size(targets)], targets[(pick / 8 + 1) % std::size(targets)]}) {
    tw::IniDocument edited = tw::IniDocument::Parse(bytes);
    edited.Set(section, key, "written value");
    std::string out = edited.Serialize();
    tw::IniDocument back = tw::IniDocument::Parse(out);
    FUZZ_CHECK(back.RoundTrips() && back.Serialize() == out);
    FUZZ_CHECK(KeepsLines(before, tw::DecodeEditableText(out).text));
    // Names that the format can hold read back what was written.
    bool plainNames = section.find_first_of("]\r\n") == std::string::npos &&
                      key.find_first_of("=\r\n") == std::string::npos &&
                      tw::TrimLineBlanks(key).substr(0, 1) != ";" &&
                      tw::TrimLineBlanks(key).substr(0, 1) != "[";
    if (plainNames) FUZZ_CHECK(back.Get(section, key) == "written value");
  }
  return 0;
}
