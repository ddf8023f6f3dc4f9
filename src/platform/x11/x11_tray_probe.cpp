// Whether an X display has a system tray that embeds icons.
#include "platform/x11/x11_tray_probe.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace tw::platform::x11 {

// Asks the X server over a short-lived connection who owns the tray selection of the default
// screen; a failure at any step gives false.
bool XEmbedTrayPresent(const std::string& displayName) {
  int screen = 0;
  xcb_connection_t* c = xcb_connect(displayName.c_str(), &screen);
  // xcb_connect reports failure through an error state on a non-null connection, which still has
  // to be disconnected.
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return false;
  }
  const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
  bool present = false;
  // The 1 asks only for an existing atom: a name nobody has interned gives none.
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
  if (atom && atom->atom != XCB_ATOM_NONE) {
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
    present = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
  }
  std::free(atom);
  xcb_disconnect(c);
  return present;
}

}  // namespace tw::platform::x11
