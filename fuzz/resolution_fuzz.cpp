// Variable resolution of arbitrary text against a store holding a few variables, references
// to each other, arrays and percent signs; the text is assigned to a variable and then resolved
// again, under the default rules, explicit names and ignored spaces.
#include <cstdint>
#include <string>

#include "sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each reference in the text may stand for a value as long as the capped rounds allow, so the
  // text is kept short enough that a run stays small.
  if (size > 256) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  auto variant = [&](const std::string& setup) {
    return "Let>r=start\n" + setup + "Let>r=" + text + "\nSOWriteLn>" + text + "\n";
  };
  std::string script =
      "Let>a=%b%\nLet>b=5\nLet>c=a\nLet>p=%%x%%\nLet>self=self\nArrayDim>arr,2\nLet>IGNOREERRORS=1\n" +
      variant("") + variant("Let>VAREXPLICIT=1\n") + "Let>VAREXPLICIT=0\n" + variant("Let>IGNORESPACES=1\n");
  tw::fuzz::RunSandboxed(script);
  return 0;
}
