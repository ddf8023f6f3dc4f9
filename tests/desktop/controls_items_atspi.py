#!/usr/bin/python3
# The tests' own look at other programs' accessible objects, through AT-SPI (python3-gi), to set a
# scene up and to read what the engine's commands did:
#   controls_items_atspi.py wait APP                  until APP is on the accessibility bus
#   controls_items_atspi.py centre APP ROLE NAME      "x y": centre of the object on the screen
#   controls_items_atspi.py box APP ROLE NAME         "left top right bottom"
#   controls_items_atspi.py expand APP NAME           expands the tree row NAME
#   controls_items_atspi.py checked APP ROLE NAME     "1" when the object is checked, else "0"
#   controls_items_atspi.py texts TITLE               the control texts of the window TITLE, one a
#                                                     line, read object by object
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# get_action_name is the name every libatspi of Debian 12 and later answers to.
warnings.filterwarnings("ignore", category=DeprecationWarning)


def application(name, wait=10.0):
    end = time.monotonic() + wait
    while True:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name and app.get_child_count() > 0:
                return app
        if time.monotonic() > end:
            sys.exit(f"{name} is not on the accessibility bus")
        time.sleep(0.1)


def find(obj, role, name):
    if obj.get_role_name() == role and obj.get_name() == name:
        return obj
    for i in range(obj.get_child_count()):
        child = obj.get_child_at_index(i)
        if child is not None:
            found = find(child, role, name)
            if found is not None:
                return found
    return None


def must_find(app, role, name):
    obj = find(application(app), role, name)
    if obj is None:
        sys.exit(f"no {role} {name!r} in {app}")
    return obj


def frame_titled(title, wait=20.0):
    end = time.monotonic() + wait
    while True:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            for j in range(app.get_child_count() if app is not None else 0):
                frame = app.get_child_at_index(j)
                if frame is not None and frame.get_name() == title:
                    return frame
        if time.monotonic() > end:
            sys.exit(f"no window {title!r} on the accessibility bus")
        time.sleep(0.1)


def control_text(obj):
    # An editable field's content; otherwise the name; otherwise the text shown.
    interfaces = obj.get_interfaces()
    text = obj.get_text_iface().get_text(0, -1) if "Text" in interfaces else ""
    if "EditableText" in interfaces:
        return text
    return obj.get_name() or text


def walk_texts(obj, out):
    for i in range(obj.get_child_count()):
        child = obj.get_child_at_index(i)
        if child is None:
            continue
        text = control_text(child)
        if text:
            out.append(text)
        walk_texts(child, out)


def main(args):
    verb = args[0]
    if verb == "wait":
        application(args[1], 20.0)
    elif verb in ("centre", "box"):
        e = must_find(args[1], args[2], args[3]).get_extents(Atspi.CoordType.SCREEN)
        if verb == "centre":
            print(e.x + e.width // 2, e.y + e.height // 2)
        else:
            print(e.x, e.y, e.x + e.width, e.y + e.height)
    elif verb == "expand":
        app = application(args[1])
        cell = None
        for role in ("table cell", "tree item"):
            cell = find(app, role, args[2])
            if cell is not None:
                break
        if cell is None:
            sys.exit(f"no row {args[2]!r}")
        # GTK puts the expander action on the row's outer cell.
        for target in (cell, cell.get_parent()):
            for i in range(target.get_n_actions()):
                if "expand" in target.get_action_name(i):
                    target.do_action(i)
                    return
        sys.exit(f"row {args[2]!r} cannot expand")
    elif verb == "checked":
        states = must_find(args[1], args[2], args[3]).get_state_set()
        print("1" if states.contains(Atspi.StateType.CHECKED) else "0")
    elif verb == "texts":
        out = []
        walk_texts(frame_titled(args[1]), out)
        for text in out:
            print(text)
    else:
        sys.exit(f"unknown verb {verb}")


if __name__ == "__main__":
    main(sys.argv[1:])
