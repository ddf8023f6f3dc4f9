// Fuzz target: what a browser's debugging port sends. Whatever the bytes, reading them as an
// answer or as the page list ends without a crash, and a value that is kept can be copied,
// walked and printed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/browser/bounded_json.h"
#include "commands/browser/page_scripts.h"
#include "commands/browser/target_list.h"
#include "line_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  bool tooDeep = false;
  nlohmann::json answer = tw::browser::ParseBoundedJson(input, tooDeep);
  if (!answer.is_discarded()) {
    nlohmann::json copy = answer;
    FUZZ_CHECK(copy == answer);
    (void)copy.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string error;
    (void)tw::browser::EvaluatedValue(answer, error);
  }
  (void)tw::browser::ParseTargetList(input);
  return 0;
}
