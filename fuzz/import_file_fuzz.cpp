// Fuzz target: any bytes read as an import file. Reading never fails, every command comes from
// a section of the file, argument counts stay within their bound with one flag per argument, and
// reading is deterministic.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/libraries/import_file.h"
#include "line_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const tw::libraries::ImportFile file = tw::libraries::ReadImportFile(bytes);
  for (const tw::libraries::ImportedCommand& c : file.commands) {
    FUZZ_CHECK(!tw::libraries::IsSpecialSection(c.name));
    FUZZ_CHECK(c.parms >= 0 && c.parms <= tw::libraries::kMaxImportedArguments);
    FUZZ_CHECK(c.bufferResult.size() == static_cast<size_t>(c.parms));
  }
  const tw::libraries::ImportFile again = tw::libraries::ReadImportFile(bytes);
  FUZZ_CHECK(again.commands.size() == file.commands.size());
  for (size_t i = 0; i < file.commands.size(); ++i) {
    FUZZ_CHECK(again.commands[i].name == file.commands[i].name);
    FUZZ_CHECK(again.commands[i].functionName == file.commands[i].functionName);
  }
  return 0;
}
