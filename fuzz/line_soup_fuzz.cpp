// Arbitrary script text run under a line limit: no crash, hang or leak.
#include <cstdint>
#include <string>

#include "sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Long enough for whole script tests, the seeds of this target.
  if (size > 16384) return 0;
  tw::fuzz::RunSandboxed(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
