/* A small X client for the desktop tests: opens a window, takes the focus and logs what it
 * receives. Usage: keylog_client TEXTFILE EVENTFILE
 * It reads keys the way toolkits built on xkbcommon do: its own copy of the keyboard
 * description, fetched again whenever the server says the mapping changed.
 * TEXTFILE gets the UTF-8 text each key press would show (appended as it arrives);
 * EVENTFILE gets one line per event: "ready <window>", "key <keycode> <state> <keysym>",
 * "button <n> <x> <y>". It answers pings (_NET_WM_PING) unless KEYLOG_NO_PING is set.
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

int main(int argc, char** argv) {
  if (argc < 3) { fprintf(stderr, "usage: keylog_client TEXTFILE EVENTFILE\n"); return 2; }
  FILE* text = fopen(argv[1], "a");
  FILE* events = fopen(argv[2], "a");
  if (!text || !events) { perror("keylog_client"); return 2; }
  Display* d = XOpenDisplay(NULL);
  if (!d) { fprintf(stderr, "keylog_client: no display\n"); return 2; }
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 100, 100, 400, 300, 0, 0, 0xFFFFFF);
  XStoreName(d, w, "keylog client");
  Cursor cursor = XCreateFontCursor(d, XC_xterm);
  XFixesSetCursorName(d, cursor, "xterm");
  XDefineCursor(d, w, cursor);
  /* It answers pings as toolkits do, after the events queued before them. */
  Atom wmProtocols = XInternAtom(d, "WM_PROTOCOLS", False), ping = XInternAtom(d, "_NET_WM_PING", False);
  if (!getenv("KEYLOG_NO_PING")) XSetWMProtocols(d, w, &ping, 1);
  XSelectInput(d, w, KeyPressMask | ButtonPressMask | StructureNotifyMask | FocusChangeMask);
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
        if (!ready) {
          ready = 1;
          fprintf(events, "ready %lu\n", (unsigned long)w);
          fflush(events);
        }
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
        fprintf(events, "button %u %d %d\n", e.xbutton.button, e.xbutton.x_root, e.xbutton.y_root);
        fflush(events);
        break;
      default:
        break;
    }
  }
}
