// Registration of the window commands.
#include "commands/families.h"
#include "commands/windows/window_handlers.h"

namespace tw {

// Binds each handler name to the function that runs it and passes the whole table to the caller's
// registry in one call. A handler missing from the table is not registered here, even if its
// function exists.
void RegisterWindowHandlers(HandlerRegistry& r) {
  using namespace windows;
  // Being static, the rows are built once and outlive this call, so pointers into them stay valid.
  static const HandlerDef defs[] = {
      {"vrSetFocus", vrSetFocus},
      {"WaitForWindow", WaitForWindow},
      {"WaitForCloseWindow", WaitForCloseWindow},
      {"vrWaitWindowChange", vrWaitWindowChange},
      {"vrMoveWindow", vrMoveWindow},
      {"vrResizeWindow", vrResizeWindow},
      {"vrWindowAction", vrWindowAction},
      {"vrCloseWindow", vrCloseWindow},
      {"GetWindowCoord", GetWindowCoord},
      {"vrGetWindowSize", vrGetWindowSize},
      {"vrGetActiveWindowMain", vrGetActiveWindowMain},
      {"vrGetActiveChildWindow", vrGetActiveChildWindow},
      {"vrGetWindowHandle", vrGetWindowHandle},
      {"vrGetWindowList", vrGetWindowList},
      {"vrGetWindowChildList", vrGetWindowChildList},
      {"vrGetWindowParent", vrGetWindowParent},
      {"vrGetWindowNames", vrGetWindowNames},
      {"vrGetProcId", vrGetProcId},
  };
  r.Add(defs);
}

}  // namespace tw
