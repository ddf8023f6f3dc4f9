// Line recognition, splitting and parameter preparation on arbitrary text.
#include <cstdint>
#include <string>

#include "interp/interpreter.h"
#include "interp/param_split.h"
#include "interp/recognition.h"
#include "interp/text.h"

// Decodes the input as a text file and puts each line through recognition, splitting and parameter
// preparation, dropping the results, so that a failure shows as a crash or as a code longer than
// three characters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (const std::string& line : tw::SplitLines(tw::DecodeTextFile(text))) {
    std::string code = tw::Recognise(line);
    if (code.size() > 3) __builtin_trap();
    tw::SplitLine s = tw::Split(line);
    tw::PreprocessBracedParams(s.params);
    tw::SplitDelimited(s.params);
    tw::SplitPositional(s.params, 4);
    tw::MyStrToInt(s.params);
  }
  return 0;
}
