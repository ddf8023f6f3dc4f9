// Arbitrary script text run under a line limit: no crash, hang or leak.
#include <cstdint>
#include <string>

#include "sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  tw::fuzz::RunSandboxed(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
