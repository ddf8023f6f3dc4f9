// Variable resolution of arbitrary text against a store holding a few variables, references
// to each other, arrays and percent signs.
#include <cstdint>
#include <string>

#include "sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  std::string script =
      "Let>a=%b%\nLet>b=5\nLet>c=a\nLet>p=%%x%%\nLet>self=self\nArrayDim>arr,2\n"
      "Let>IGNOREERRORS=1\nLet>r=" + text + "\nLet>VAREXPLICIT=1\nLet>r=" + text +
      "\nLet>VAREXPLICIT=0\nLet>IGNORESPACES=1\nLet>r=" + text + "\nSOWriteLn>" + text + "\n";
  tw::fuzz::RunSandboxed(script);
  return 0;
}
