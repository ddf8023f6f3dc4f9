// Fuzz target: any bytes read as a PNG file and as a JPEG file (both through their libraries,
// which report errors by long jumps). What is accepted must be a whole image that PNG writes and
// reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/screen/image_files.h"
#include "line_checks.h"

namespace {

void CheckWhole(const tw::screen::Image& image) {
  FUZZ_CHECK(image.width > 0 && image.height > 0);
  FUZZ_CHECK(image.pixels.size() == size_t(image.width) * size_t(image.height));
  for (uint32_t p : image.pixels) FUZZ_CHECK(p <= 0xFFFFFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::screen::Image image;
  std::string error;
  if (tw::screen::DecodePng(data, size, image, error)) {
    CheckWhole(image);
    if (image.pixels.size() <= 1 << 18) {
      std::vector<uint8_t> again;
      FUZZ_CHECK(tw::screen::EncodePng(image, again, error));
      tw::screen::Image back;
      FUZZ_CHECK(tw::screen::DecodePng(again.data(), again.size(), back, error));
      FUZZ_CHECK(back.pixels == image.pixels);
    }
  }
  if (tw::screen::DecodeJpeg(data, size, image, error)) CheckWhole(image);
  return 0;
}
