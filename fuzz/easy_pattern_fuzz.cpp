// Fuzz target: any bytes translated as an easy pattern; a translation is compiled by PCRE2 the
// way the RegEx command compiles it and run once over the input with small limits. A crash, a
// leak, undefined behaviour, a hang, or a result without its message (or a message without the
// "Line: " or group-name form) is a bug; a regular expression the library refuses is not.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "commands/easy_patterns/easy_patterns.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view pattern(reinterpret_cast<const char*>(data), size);
  std::string regex = "unset", error = "unset";
  if (!tw::TranslateEasyPattern(pattern, regex, error)) {
    if (!regex.empty() || error.empty()) std::abort();
    if (error.rfind("Line: ", 0) != 0 && error.rfind("Invalid group name [", 0) != 0) std::abort();
    return 0;
  }
  if (!error.empty()) std::abort();

  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(regex.data()), regex.size(),
                                 PCRE2_UTF | PCRE2_CASELESS | PCRE2_DOTALL, &code, &offset, nullptr);
  if (!re) return 0;
  pcre2_match_context* mc = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(mc, 10000);
  pcre2_set_depth_limit(mc, 1000);
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(re, nullptr);
  (void)pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0,
                    0, md, mc);
  pcre2_match_data_free(md);
  pcre2_match_context_free(mc);
  pcre2_code_free(re);
  return 0;
}
