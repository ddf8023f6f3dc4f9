// The stop key (Shift+Esc) and the pause key (Pause): key grabs on the root window.

#include "platform/x11/x11_input.h"

namespace tw::platform::x11 {

// Turns the two keysyms into keycodes, grabs them on the root window under each lock state, and
// only when the server has accepted the grabs stores the callbacks and adds the event handler that
// calls them.
Status GrabStopAndPauseKeys(Connection& connection, std::function<void()> onStop, std::function<void()> onPause) {
  Display* d = connection.display();
  KeyCode escape = XKeysymToKeycode(d, XK_Escape);
  KeyCode pause = XKeysymToKeycode(d, XK_Pause);
  if (!escape || !pause) return Status::Fail(Failure::Unsupported, "The keyboard mapping has no Escape or Pause key");

  // A grab matches exact modifiers: grab every combination of the lock modifiers as well.
  unsigned numLock = XkbKeysymToModifiers(d, XK_Num_Lock);
  unsigned scrollLock = XkbKeysymToModifiers(d, XK_Scroll_Lock);
  const unsigned locks[] = {0, LockMask, numLock, scrollLock};
  connection.ClearError();
  // Picking three entries with repeats, where entry 0 adds nothing, reaches all eight subsets of
  // the three locks: indexes 0,0,1 give Caps Lock alone and 1,2,3 all of them. A lock without a
  // modifier has mask 0 and merely repeats a grab.
  for (unsigned a = 0; a < 4; ++a)
    for (unsigned b = a; b < 4; ++b)
      for (unsigned c = b; c < 4; ++c) {
        unsigned extra = locks[a] | locks[b] | locks[c];
        XGrabKey(d, escape, ShiftMask | extra, connection.root(), False, GrabModeAsync, GrabModeAsync);
        XGrabKey(d, pause, extra, connection.root(), False, GrabModeAsync, GrabModeAsync);
      }
  // Grab errors arrive asynchronously; without this round trip LastError() could still read 0.
  XSync(d, False);
  if (connection.LastError())
    return Status::Fail(Failure::SystemError, "Cannot grab the stop and pause keys: another program holds them");

  connection.SetKeyHandlers(std::move(onStop), std::move(onPause));
  connection.AddEventHandler([&connection, escape, pause](XEvent& e) {
    if (e.type != KeyPress || e.xkey.window != connection.root()) return;
    if (e.xkey.keycode == escape && (e.xkey.state & ShiftMask)) connection.StopKeyPressed();
    else if (e.xkey.keycode == pause) connection.PauseKeyPressed();
  });
  return Status::Ok();
}

}  // namespace tw::platform::x11
