// Registration of the control commands.
#include "commands/controls/controls_family.h"
#include "commands/families.h"

namespace tw {

// Hands the registry one table that binds each control command's name to its handler. The table is
// static, so its entries stay in place after this call returns. Every handler listed takes the
// engine and the raw parameter string.
void RegisterControlHandlers(HandlerRegistry& r) {
  using namespace controls;
  static const HandlerDef defs[] = {
      {"vrPushButton", vrPushButton},
      {"vrMouseOver", vrMouseOver},
      {"vrGetCheckBoxVal", vrGetCheckBoxVal},
      {"vrSetCheckBoxVal", vrSetCheckBoxVal},
      {"vrGetControlText", vrGetControlText},
      {"vrSetControlText", vrSetControlText},
      {"vrFindObject", vrFindObject},
      {"vrSetObjectText", vrSetObjectText},
      {"vrSendTextToObject", vrSendTextToObject},
      {"vrSendKeysToObject", vrSendKeysToObject},
      {"NewFWWT", NewFWWT},
      {"GWT", GWT},
      {"GetFocusedObject", GetFocusedObject},
  };
  r.Add(defs);
}

}  // namespace tw
