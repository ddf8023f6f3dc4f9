// Fuzz target: any bytes read as a bitmap file. What the reader accepts must be a whole image
// (no bits above 24 in a pixel) that the writer turns into a bitmap reading back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/screen/image_files.h"
#include "line_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::screen::Image image;
  std::string error;
  if (!tw::screen::DecodeBmp(data, size, image, error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(image.width > 0 && image.height > 0);
  FUZZ_CHECK(image.pixels.size() == size_t(image.width) * size_t(image.height));
  for (uint32_t p : image.pixels) FUZZ_CHECK(p <= 0xFFFFFF);
  if (image.pixels.size() > 1 << 20) return 0;
  std::vector<uint8_t> again = tw::screen::EncodeBmp(image);
  tw::screen::Image back;
  FUZZ_CHECK(tw::screen::DecodeBmp(again.data(), again.size(), back, error));
  FUZZ_CHECK(back.pixels == image.pixels);
  return 0;
}
