// Fuzz target: any bytes read as a dialog's form text. Reading never crashes or runs away, an
// error points inside the text, and a tree that was read writes back to text that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "commands/dialogs/form_text.h"

#define FUZZ_CHECK(cond)       \
  do {                         \
    if (!(cond)) std::abort(); \
  } while (0)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  tw::dialogs::FormTextLimits limits;
  limits.maxBytes = 1 << 16;
  limits.maxDepth = 24;
  limits.maxValues = 20000;
  tw::dialogs::FormTextResult r = tw::dialogs::ReadFormText(text, limits);
  if (!r.ok) {
    FUZZ_CHECK(r.error.line >= 1 && r.error.column >= 1 && !r.error.message.empty());
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    FUZZ_CHECK(r.error.line <= lines);
    return 0;
  }
  std::string again = tw::dialogs::WriteFormText(r.root);
  tw::dialogs::FormTextLimits roomy = limits;
  roomy.maxBytes = 1 << 22;
  tw::dialogs::FormTextResult back = tw::dialogs::ReadFormText(again, roomy);
  FUZZ_CHECK(back.ok);
  FUZZ_CHECK(tw::dialogs::SameFormTree(r.root, back.root));
  (void)tw::dialogs::FindUnknownFormClass(r.root);
  return 0;
}
