#!/usr/bin/python3
"""A GTK 3 window with two single-line entries at fixed places, for tests that click into a
field and type: it writes what the fields hold to a file whenever either changes.

    /usr/bin/python3 gtk_form.py OUT [--title GtkForm] [--geometry 600x300+200+150]

Lines written to OUT, flushed at once:
    ready first=X,Y second=X,Y   once the window is mapped and has the focus: the root
                                 coordinates of the middle of each entry, to click on
    first=TEXT second=TEXT       after every change of either entry, at SIGTERM and at exit
                                 (backslashes and line breaks in TEXT written as \\ and \\n)
A click on the window takes the focus (whatever the window manager does). SIGTERM closes it.
"""
import argparse
import os
import re
import signal
import sys

# Without a session bus the toolkit would start one of its own (dbus-launch) that outlives the
# window; a client run inside a session (dbus-run-session) keeps it.
if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def escape(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--title", default="GtkForm")
    ap.add_argument("--geometry", default="600x300+200+150")
    args = ap.parse_args()

    log = open(args.out, "a", encoding="utf-8")

    def write(line):
        log.write(line + "\n")
        log.flush()

    GLib.set_prgname("gtk_form")
    win = Gtk.Window(title=args.title)
    fixed = Gtk.Fixed()
    win.add(fixed)
    first = Gtk.Entry(name="first")
    second = Gtk.Entry(name="second")
    for entry, y in ((first, 40), (second, 140)):
        entry.set_size_request(400, -1)
        fixed.put(entry, 40, y)

    def state():
        write(f"first={escape(first.get_text())} second={escape(second.get_text())}")

    first.connect("changed", lambda *_: state())
    second.connect("changed", lambda *_: state())

    ready = {"done": False}

    def centre(entry):
        alloc = entry.get_allocation()
        ox, oy = win.get_window().get_origin()[1:]
        x, y = entry.translate_coordinates(win, alloc.width // 2, alloc.height // 2)
        return ox + x, oy + y

    def on_focus(*_):
        if not ready["done"]:
            ready["done"] = True
            # The allocation is final once the window is drawn; the origin once it is placed.
            def report():
                (fx, fy), (sx, sy) = centre(first), centre(second)
                write(f"ready first={fx},{fy} second={sx},{sy}")
                return False
            GLib.timeout_add(100, report)
        return False

    win.connect("focus-in-event", on_focus)

    def on_press(widget, event):
        # Without a window manager nobody else gives the window the focus on a click.
        if not win.is_active():
            win.get_window().focus(event.time)
        return False

    for widget in (win, first, second):
        widget.connect("button-press-event", on_press)

    def quit_(*_):
        Gtk.main_quit()
        return False

    win.connect("destroy", quit_)
    GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal.SIGTERM, quit_)
    GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal.SIGINT, quit_)

    geometry = re.fullmatch(r"(\d+)x(\d+)\+(\d+)\+(\d+)", args.geometry)
    if not geometry:
        ap.error("--geometry is WIDTHxHEIGHT+X+Y")
    w, h, x, y = map(int, geometry.groups())
    win.set_default_size(w, h)
    win.move(x, y)
    win.show_all()

    def take_focus():
        if not ready["done"]:
            win.present_with_time(Gtk.get_current_event_time())
            win.get_window().focus(0)
            return True
        return False

    GLib.timeout_add(200, take_focus)
    Gtk.main()
    state()
    log.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
