// Handlers of the regex encodings family.
#include "commands/families.h"
#include "commands/regex_encodings/regex_encodings.h"

namespace tw {

void RegisterRegexEncodingHandlers(HandlerRegistry& r) {
  RegisterRegexCommands(r);
  RegisterEncodingCommands(r);
  RegisterColorCommands(r);
}

}  // namespace tw
