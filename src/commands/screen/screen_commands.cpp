// Registration of the screen family: image search, captures and the pixel monitors.
#include "commands/families.h"
#include "commands/screen/screen_family.h"

namespace tw {

void RegisterScreenHandlers(HandlerRegistry& r) {
  screen::RegisterImageHandlers(r);
  screen::RegisterPixelHandlers(r);
}

}  // namespace tw
