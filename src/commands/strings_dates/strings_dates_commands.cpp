// Handlers of the strings and dates family: text, date and time, clock and random commands.
#include "commands/families.h"
#include "commands/strings_dates/random.h"
#include "commands/strings_dates/strings_dates.h"

namespace tw {

void RegisterStringDateHandlers(HandlerRegistry& r) {
  RegisterStringHandlers(r);
  RegisterDateHandlers(r);
  RegisterClockHandlers(r);
  RegisterRandomHandlers(r);
}

}  // namespace tw
