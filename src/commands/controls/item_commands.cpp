// Registration of the commands that read and drive the items of other programs' controls.
#include "commands/controls/item_handlers.h"
#include "commands/families.h"

namespace tw {

void RegisterControlItemHandlers(HandlerRegistry& r) {
  using namespace controls;
  static const HandlerDef defs[] = {
      {"vrGetTreeNode", vrGetTreeNode}, {"vrGetListIndex", vrGetListIndex}, {"vrToolbar", vrToolbar},
      {"vrSelectMenu", vrSelectMenu},   {"vrGetCaretPos", vrGetCaretPos},
  };
  r.Add(defs);
}

}  // namespace tw
