// Fuzz target: packaged executables with damaged tags and payloads. The input is cut into an
// image tail, an option text and a script; the target builds the tags a packager writes, damages
// them as the input says (bytes overwritten, markers cut or repeated), and reads them back as a
// starting executable does. The option text must decode only when every character is right, and
// undamaged tags must read back exactly what was written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "startup/command_line_codec.h"
#include "startup/container.h"
#include "startup/icon_file.h"
#include "startup/script_cipher.h"
#include "startup/switches.h"

#define FUZZ_CHECK(cond)       \
  do {                         \
    if (!(cond)) std::abort(); \
  } while (0)

namespace {

using namespace tw::startup;

bool Base64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// What a starting executable does with its own image.
void ReadAsStartup(std::string_view image) {
  if (std::optional<std::string_view> encoded = FindTag(image, kCommandLineTag)) {
    std::optional<std::string> decoded = DecodeCommandLine(*encoded);
    if (decoded) {
      // Only well-formed text decodes: length a multiple of 4, padding only at the very end.
      FUZZ_CHECK(encoded->size() % 4 == 0);
      size_t data = encoded->size();
      while (data > 0 && data + 2 > encoded->size() && (*encoded)[data - 1] == '=') --data;
      for (size_t i = 0; i < data; ++i) FUZZ_CHECK(Base64Character((*encoded)[i]));
      FUZZ_CHECK(decoded->size() == encoded->size() / 4 * 3 - (encoded->size() - data));
      (void)ScriptParameterText(*decoded);
    }
  }
  if (std::optional<std::string_view> script = FindTag(image, kScriptTag)) (void)DecipherScriptLines(*script);
  if (std::optional<std::string_view> icon = FindTag(image, kIconTag)) (void)IconFileValid(*icon);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const unsigned char how = static_cast<unsigned char>(in[0]);
  const size_t cut1 = 1 + static_cast<unsigned char>(in[1]) % (size - 1);
  const size_t cut2 = cut1 + static_cast<unsigned char>(in[2]) % (size - cut1 + 1);
  const std::string_view options = in.substr(3, cut1 > 3 ? cut1 - 3 : 0);
  const std::string_view script = in.substr(cut1, cut2 - cut1);
  const std::string_view rest = in.substr(cut2);

  // The option text's encoding round-trips whatever the text.
  const std::string encoded = EncodeCommandLine(options);
  FUZZ_CHECK(DecodeCommandLine(encoded) == std::string(options));
  // Any bytes as an encoded option text: decoded only when well formed, and never a crash.
  ReadAsStartup(OpenMarker(kCommandLineTag) + std::string(rest) + CloseMarker(kCommandLineTag));

  // A whole packaged tail, then damaged as the input says.
  std::string image = "\x7f" "ELF engine stand-in";
  const size_t tailStart = image.size();
  image += OpenMarker(kScriptTag) + EncipherScript(script) + CloseMarker(kScriptTag);
  image += OpenMarker(kCommandLineTag) + encoded + CloseMarker(kCommandLineTag);
  image += OpenMarker(kDateTag) + "20240101" + CloseMarker(kDateTag);
  image += OpenMarker(kIconTag) + std::string(rest) + CloseMarker(kIconTag);
  if ((how & 3) == 0) {
    // Undamaged tags read back exactly (when the payloads hold no markers of their own).
    std::optional<std::string_view> back = FindTag(image, kCommandLineTag);
    if (std::string(script).find("!#") == std::string::npos && rest.find("!#") == std::string::npos &&
        EncipherScript(script).find("O!#") == std::string::npos) {
      FUZZ_CHECK(back && *back == encoded);
      FUZZ_CHECK(FindTag(image, kScriptTag) == EncipherScript(script));
    }
  } else if ((how & 3) == 1) {
    // Bytes of the tail overwritten by bytes of the input.
    for (size_t i = 0; i < rest.size(); ++i) {
      size_t at = tailStart + (static_cast<unsigned char>(rest[i]) * 131u + i * 7u) % (image.size() - tailStart);
      image[at] = rest[(i + 1) % rest.size()];
    }
  } else if ((how & 3) == 2) {
    image.resize(tailStart + (how >> 2) * (image.size() - tailStart) / 64);  // cut short
  } else {
    image += image.substr(tailStart, (how >> 2) * (image.size() - tailStart) / 64);  // repeated
  }
  ReadAsStartup(image);
  return 0;
}
