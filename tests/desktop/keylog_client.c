/* A small X client for the desktop tests: opens a window, takes the focus and logs what it
 * receives. Usage: keylog_client TEXTFILE EVENTFILE [X,Y [TITLE]]
 * X,Y places the window's frame there (a user-given position the window manager keeps), TITLE
 * replaces the title "keylog client".
 * It reads keys the way toolkits built on xkbcommon do: its own copy of the keyboard
 * description, fetched again whenever the server says the mapping changed.
 * TEXTFILE gets the UTF-8 text each key press would show (appended as it arrives);
 * EVENTFILE gets one line per event: "ready <window>", "key <keycode> <state> <keysym>",
 * "button <n> <x> <y>" for a press and "release <n> <x> <y>" for a release (root coordinates),
 * "focus" each time it gains the focus after the first. It answers pings (_NET_WM_PING) unless KEYLOG_NO_PING is set.
 * The window's cursor is the text cursor, named "xterm" as cursor
 * themes name it. It runs until it is killed. */
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int Utf8(unsigned long cp, char* out) {
  if (cp < 0x80) { out[0] = (char)cp; return 1; }
  if (cp < 0x800) { out[0] = (char)(0xC0 | (cp >> 6)); out[1] = (char)(0x80 | (cp & 0x3F)); return 2; }
  if (cp < 0x10000) {
    out[0] = (char)(0xE0 | (cp >> 12)); out[1] = (char)(0x80 | ((cp >> 6) & 0x3F));
    out[2] = (char)(0x80 | (cp & 0x3F)); return 3;
  }
  out[0] = (char)(0xF0 | (cp >> 18)); out[1] = (char)(0x80 | ((cp >> 12) & 0x3F));
  out[2] = (char)(0x80 | ((cp >> 6) & 0x3F)); out[3] = (char)(0x80 | (cp & 0x3F)); return 4;
}

/* The character a keysym shows: Latin-1 and Unicode keysyms, Return as a line end. */
static unsigned long CharOf(KeySym sym) {
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return sym;
  if (sym >= 0x01000100 && sym <= 0x0110FFFF) return sym - 0x01000000;
  if (sym == XK_Return || sym == XK_KP_Enter) return '\n';
  if (sym == XK_Tab) return '\t';
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return '0' + (sym - XK_KP_0);
  return 0;
}

/* A focus request for a window the window manager has not shown yet fails (BadMatch); the
 * next MapNotify asks again. */
static int IgnoreError(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 3) { fprintf(stderr, "usage: keylog_client TEXTFILE EVENTFILE [X,Y [TITLE]]\n"); return 2; }
  int x = 100, y = 100, placed = argc > 3 && sscanf(argv[3], "%d,%d", &x, &y) == 2;
  const char* title = argc > 4 ? argv[4] : "keylog client";
  FILE* text = fopen(argv[1], "a");
  FILE* events = fopen(argv[2], "a");
  if (!text || !events) { perror("keylog_client"); return 2; }
  Display* d = XOpenDisplay(NULL);
  if (!d) { fprintf(stderr, "keylog_client: no display\n"); return 2; }
  XSetErrorHandler(IgnoreError);
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, 400, 300, 0, 0, 0xFFFFFF);
  XStoreName(d, w, title);
  if (placed) {
    XSizeHints hints;
    memset(&hints, 0, sizeof hints);
    hints.flags = USPosition | PWinGravity;
    hints.x = x;
    hints.y = y;
    hints.win_gravity = NorthWestGravity;
    XSetWMNormalHints(d, w, &hints);
  }
  Cursor cursor = XCreateFontCursor(d, XC_xterm);
  XFixesSetCursorName(d, cursor, "xterm");
  XDefineCursor(d, w, cursor);
  /* It answers pings as toolkits do, after the events queued before them. */
  Atom wmProtocols = XInternAtom(d, "WM_PROTOCOLS", False), ping = XInternAtom(d, "_NET_WM_PING", False);
  if (!getenv("KEYLOG_NO_PING")) XSetWMProtocols(d, w, &ping, 1);
  XSelectInput(d, w, KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask | FocusChangeMask);
  XMapWindow(d, w);
  int ready = 0;
  int xkbEvent = 0, xkbError = 0, major = XkbMajorVersion, minor = XkbMinorVersion, opcode = 0;
  if (!XkbQueryExtension(d, &opcode, &xkbEvent, &xkbError, &major, &minor)) { fprintf(stderr, "no XKB\n"); return 2; }
  XkbSelectEvents(d, XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                  XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
  XkbDescPtr keymap = XkbGetMap(d, XkbAllClientInfoMask, XkbUseCoreKbd);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == xkbEvent) {
      XkbFreeKeyboard(keymap, 0, True);
      keymap = XkbGetMap(d, XkbAllClientInfoMask, XkbUseCoreKbd);
      continue;
    }
    switch (e.type) {
      case MapNotify:
        XSetInputFocus(d, w, RevertToParent, CurrentTime);
        break;
      case FocusIn:
        if (e.xfocus.mode != NotifyNormal && e.xfocus.mode != NotifyWhileGrabbed) break;
        if (ready) fprintf(events, "focus\n");
        else fprintf(events, "ready %lu\n", (unsigned long)w);
        fflush(events);
        ready = 1;
        break;
      case MappingNotify:
        XRefreshKeyboardMapping(&e.xmapping);
        break;
      case KeyPress: {
        char buf[32];
        KeySym sym = NoSymbol;
        unsigned consumed = 0;
        XkbTranslateKeyCode(keymap, (KeyCode)e.xkey.keycode, e.xkey.state, &consumed, &sym);
        fprintf(events, "key %u %u %lu\n", e.xkey.keycode, e.xkey.state, (unsigned long)sym);
        fflush(events);
        unsigned long cp = CharOf(sym);
        if (cp) {
          int n = Utf8(cp, buf);
          fwrite(buf, 1, (size_t)n, text);
          fflush(text);
        }
        break;
      }
      case ClientMessage:
        if (e.xclient.message_type == wmProtocols && (Atom)e.xclient.data.l[0] == ping) {
          e.xclient.window = DefaultRootWindow(d);
          XSendEvent(d, e.xclient.window, False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
          XFlush(d);
        }
        break;
      case ButtonPress:
      case ButtonRelease:
        fprintf(events, "%s %u %d %d\n", e.type == ButtonPress ? "button" : "release", e.xbutton.button,
                e.xbutton.x_root, e.xbutton.y_root);
        fflush(events);
        break;
      default:
        break;
    }
  }
}
