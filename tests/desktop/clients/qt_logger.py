#!/usr/bin/python3
"""The Qt 6 twin of tk_logger.py (python3-pyqt6): a window that writes every button and key
event it receives to a file, one line each, flushed at once. Qt reads the pointer through
XInput 2 and the keyboard through XKB, Tk through core events: the same input may reach them
differently.

    /usr/bin/python3 qt_logger.py OUT [--title QtLog] [--geometry 1840x980+40+40]

Lines written to OUT (as tk_logger.py writes them):
    ready X Y WIDTH HEIGHT   once the window is shown and has the focus: its area on the screen
    press BUTTON X Y         a button went down at root position X,Y (1 left, 2 middle, 3 right)
    release BUTTON X Y       a button went up at root position X,Y
    key U+XXXX [U+XXXX...]   a key press that typed text, as code points
    focus in | focus out     the window gained or lost the keyboard focus
A click on the window takes the focus. SIGTERM closes it.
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

from PyQt6.QtCore import Qt, QTimer
from PyQt6.QtWidgets import QApplication, QWidget

BUTTONS = {Qt.MouseButton.LeftButton: 1, Qt.MouseButton.MiddleButton: 2,
           Qt.MouseButton.RightButton: 3, Qt.MouseButton.BackButton: 8,
           Qt.MouseButton.ForwardButton: 9}


class Logger(QWidget):
    def __init__(self, out):
        super().__init__()
        self.log = open(out, "a", encoding="utf-8")
        self.ready = False
        self.setFocusPolicy(Qt.FocusPolicy.StrongFocus)
        self.setAutoFillBackground(True)

    def write(self, line):
        if not self.log.closed:
            self.log.write(line + "\n")
            self.log.flush()

    def button(self, e, what):
        p = e.globalPosition()
        self.write(f"{what} {BUTTONS.get(e.button(), 0)} {round(p.x())} {round(p.y())}")

    def mousePressEvent(self, e):
        self.button(e, "press")
        if not self.isActiveWindow():
            self.activateWindow()

    def mouseReleaseEvent(self, e):
        self.button(e, "release")

    def mouseDoubleClickEvent(self, e):
        # Qt turns the second press of a double click into this event; it is still a press.
        self.button(e, "press")

    def keyPressEvent(self, e):
        if e.text():
            self.write("key " + " ".join(f"U+{ord(c):04X}" for c in e.text()))

    def focusInEvent(self, e):
        self.write("focus in")
        if not self.ready:
            self.ready = True
            # The window manager's move of the window may still be on its way.
            QTimer.singleShot(300, self.report_ready)

    def report_ready(self):
        g = self.mapToGlobal(self.rect().topLeft())
        self.write(f"ready {g.x()} {g.y()} {self.width()} {self.height()}")

    def focusOutEvent(self, e):
        self.write("focus out")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--title", default="QtLog")
    ap.add_argument("--geometry", default="1840x980+40+40")
    args, qt_args = ap.parse_known_args()
    geometry = re.fullmatch(r"(\d+)x(\d+)\+(\d+)\+(\d+)", args.geometry)
    if not geometry:
        ap.error("--geometry is WIDTHxHEIGHT+X+Y")
    w, h, x, y = map(int, geometry.groups())

    app = QApplication([sys.argv[0]] + qt_args)
    win = Logger(args.out)
    win.setWindowTitle(args.title)
    win.setGeometry(x, y, w, h)
    win.show()

    def take_focus():
        if not win.ready:
            win.activateWindow()
            win.setFocus()

    timer = QTimer()
    timer.timeout.connect(take_focus)
    timer.start(200)
    def on_term(*_):
        win.log.close()   # the focus leaves the window as it closes: that is no event of a test
        app.quit()

    signal.signal(signal.SIGTERM, on_term)
    # Python sees signals only while it runs; the timer above wakes it now and then.
    return app.exec()


if __name__ == "__main__":
    sys.exit(main())
