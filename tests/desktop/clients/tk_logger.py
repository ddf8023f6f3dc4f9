#!/usr/bin/python3
"""A Tk window that writes every button and key event it receives to a file, one line each,
flushed at once, so a test can compare what reached a real X client with what it sent.

    /usr/bin/python3 tk_logger.py OUT [--title TkLog] [--geometry 1840x980+40+40]

Lines written to OUT:
    ready X Y WIDTH HEIGHT   once the window is mapped and has the focus: its canvas on the
                             screen (root coordinates of the top-left corner, and the size)
    press BUTTON X Y         a button went down at root position X,Y
    release BUTTON X Y       a button went up at root position X,Y
    key U+XXXX [U+XXXX...]   a key press that typed text, as code points (a surrogate pair
                             from Tk is joined into one)
    focus in | focus out     the window gained or lost the keyboard focus
A click on the window takes the focus (whatever the window manager does). SIGTERM closes it.
"""
import argparse
import signal
import sys
import tkinter as tk


def code_points(text):
    """The code points of text, surrogate pairs (as Tk hands over characters beyond the Basic
    Multilingual Plane) joined."""
    out = []
    i = 0
    while i < len(text):
        c = ord(text[i])
        if 0xD800 <= c < 0xDC00 and i + 1 < len(text) and 0xDC00 <= ord(text[i + 1]) < 0xE000:
            c = 0x10000 + ((c - 0xD800) << 10) + (ord(text[i + 1]) - 0xDC00)
            i += 1
        out.append(c)
        i += 1
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--title", default="TkLog")
    ap.add_argument("--geometry", default="1840x980+40+40")
    args = ap.parse_args()

    log = open(args.out, "a", encoding="utf-8")

    def write(line):
        log.write(line + "\n")
        log.flush()

    root = tk.Tk(className="TkLogger")
    root.title(args.title)
    root.geometry(args.geometry)
    canvas = tk.Canvas(root, background="white", highlightthickness=0, cursor="crosshair")
    canvas.pack(fill="both", expand=True)

    def on_press(e):
        write(f"press {e.num} {e.x_root} {e.y_root}")
        if root.focus_get() is None:
            canvas.focus_force()

    def on_release(e):
        write(f"release {e.num} {e.x_root} {e.y_root}")

    def on_key(e):
        if e.char:
            write("key " + " ".join(f"U+{c:04X}" for c in code_points(e.char)))

    state = {"ready": False}

    def on_focus(e, how):
        if e.widget is not canvas:
            return
        write("focus " + how)
        if how == "in" and not state["ready"]:
            state["ready"] = True
            root.update_idletasks()
            write(f"ready {canvas.winfo_rootx()} {canvas.winfo_rooty()} "
                  f"{canvas.winfo_width()} {canvas.winfo_height()}")

    canvas.bind("<ButtonPress>", on_press)
    canvas.bind("<ButtonRelease>", on_release)
    canvas.bind("<KeyPress>", on_key)
    canvas.bind("<FocusIn>", lambda e: on_focus(e, "in"))
    canvas.bind("<FocusOut>", lambda e: on_focus(e, "out"))

    def take_focus():
        # Mapped and placed by the window manager: ask for the focus until it comes.
        if not state["ready"]:
            canvas.focus_force()
            root.after(200, take_focus)

    def on_map(e):
        if e.widget is root:
            root.after(50, take_focus)

    root.bind("<Map>", on_map)
    signal.signal(signal.SIGTERM, lambda *_: root.after_idle(root.destroy))
    # Tk checks for signals only between events; a short tick lets SIGTERM through when idle.
    def tick():
        root.after(100, tick)
    tick()
    root.mainloop()
    log.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
