#!/usr/bin/env bash
# Tree nodes, list rows, toolbar buttons, menus and the text caret of real GTK 3 programs, end to
# end: the GTK demo (its tree of demos; the Builder demo's menu bar, toolbar and three-column
# list) and the demo application (menus with submenus, a text view). Needs an X server with a
# window manager and a session bus of its own; run under with_x.sh and dbus-run-session:
#   tests/desktop/with_x.sh dbus-run-session -- tests/desktop/controls_items_scripts.sh TARNWICK
set -u
engine=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/script_checks.sh" tw-items
atspi() { /usr/bin/python3 "$here/controls_items_atspi.py" "$@"; }
for tool in gtk3-demo gtk3-demo-application xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (install gtk-3-examples xdotool)"; exit 2; }
done

run_script() {  # run_script NAME: runs $work/NAME.scp, output in $work/NAME.out
  (cd "$work" && timeout 60 "$engine" run --fail-on-error "$work/$1.scp" > "$work/$1.out" 2> "$work/$1.err")
}
expect() {  # expect NAME EXPECTED-OUTPUT: runs the script and compares its output
  run_script "$1"
  local rc=$?
  printf '%s\n' "$2" | cmp -s - "$work/$1.out" && [ "$rc" -eq 0 ]
  check "$1" $? "exit $rc, got: $(tr '\n' '|' < "$work/$1.out") expected: $(printf '%s' "$2" | tr '\n' '|') $(cat "$work/$1.err")"
}
window_of() {  # window_of PID TITLE: the window id, waiting for the window to appear
  local id=""
  for _ in $(seq 1 200); do
    id=$(xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -n1)
    [ -n "$id" ] && break
    sleep 0.05
  done
  echo "$id"
}

# The GTK demo opens its main window (a tree of demos, titled after the first demo) and the
# Builder demo; the demo application opens one window with a menu bar and a text view. Two windows
# share the title "Application Class", so the scripts name those by handle.
GTK_THEME=Adwaita gtk3-demo --run=builder > "$work/demo.log" 2>&1 &
demo_pid=$!; pids+=("$demo_pid")
gtk3-demo-application > "$work/app.log" 2>&1 &
app_pid=$!; pids+=("$app_pid")
demo_window=$(window_of "$demo_pid" "Application Class")
window_of "$demo_pid" Builder > /dev/null
app_window=$(window_of "$app_pid" "Application Class")
[ -n "$demo_window" ] && [ -n "$app_window" ]
check "the GTK programs show their windows" $? "demo: '$demo_window' application: '$app_window'"
atspi wait gtk3-demo && atspi wait gtk3-demo-application
check "the GTK programs are on the accessibility bus" $? ""

# 1. Tree nodes: the "Entry" branch starts collapsed, so its children have no position; once it is
# expanded they follow it in display order. Partial and case flags; missing trees and windows.
cat > "$work/tree.scp" <<SCRIPT
Let>WIN_USEHANDLE=1
Let>w=$demo_window
GetTreeNode>%w%,tree table,0,Entry,0,0,i,h
If>h>1000000000
  SOWriteLn>Entry %i%, handle given
Else
  SOWriteLn>Entry %i%, handle %h%
EndIf
GetTreeNode>%w%,tree table,0,Entry Buffer,0,0,i,h
SOWriteLn>collapsed child %i%
GetTreeNode>%w%,tree,0,Dialogs,1,0,i,h
SOWriteLn>partial Dialogs %i%
GetTreeNode>%w%,tree,0,dialogs,1,1,i,h
SOWriteLn>partial with case dialogs %i%
GetTreeNode>%w%,tree,0,dialogs and message boxes,0,0,i,h
SOWriteLn>without case %i%
GetTreeNode>%w%,tree,0,Dialogs,0,0,i,h
SOWriteLn>exact Dialogs %i%
GetTreeNode>%w%,tree,1,Entry,0,0,i,h
SOWriteLn>second tree %i% %h%
Let>WIN_USEHANDLE=0
GetTreeNode>No Such Window Here,tree,0,Entry,0,0,i,h
SOWriteLn>no window %i% %h%
SCRIPT
expect tree "Entry 12, handle given
collapsed child -1
partial Dialogs 10
partial with case dialogs -1
without case 10
exact Dialogs -1
second tree -1 0
no window -1 0"

atspi expand gtk3-demo Entry
check "the Entry branch expands" $? ""
cat > "$work/expanded.scp" <<SCRIPT
Let>WIN_USEHANDLE=1
GetTreeNode>$demo_window,tree table,0,Entry Buffer,0,0,i,h
SOWriteLn>Entry Buffer %i%
GetTreeNode>$demo_window,tree table,0,Search Entry,0,0,i,h
SOWriteLn>Search Entry %i%
GetTreeNode>$demo_window,tree table,0,Expander,0,0,i,h
SOWriteLn>Expander %i%
SCRIPT
expected="Entry Buffer 13
Search Entry 15
Expander 17"
for _ in $(seq 1 40); do  # the expansion reaches the bus shortly after the action
  run_script expanded; printf '%s\n' "$expected" | cmp -s - "$work/expanded.out" && break; sleep 0.1
done
expect expanded "$expected"

# 2. List rows of the Builder demo's list (Name, Surname, Age): any column, partial and case.
cat > "$work/list.scp" <<'SCRIPT'
GetListItem>Builder,table,0,Unknown,1,0,0,i,h
If>h>1000000000
  SOWriteLn>surname Unknown %i%, handle given
Else
  SOWriteLn>surname Unknown %i%, handle %h%
EndIf
GetListItem>Builder,table,0,Unknown,0,0,0,i,h
SOWriteLn>Unknown as a name %i%
GetListItem>Builder,table,0,50,2,0,0,i,h
SOWriteLn>age 50 %i%
GetListItem>Builder,table,0,mary,0,0,0,i,h
SOWriteLn>mary without case %i%
GetListItem>Builder,table,0,mary,0,0,1,i,h
SOWriteLn>mary with case %i%
GetListItem>Builder,table,0,Jo,0,1,1,i,h
SOWriteLn>partial Jo %i%
GetListItem>Builder,table,0,John,7,0,0,i,h
SOWriteLn>column beyond the list %i%
GetListItem>Builder,table,1,John,0,0,0,i,h
SOWriteLn>second list %i% %h%
GetListItem>No Such Window Here,table,0,John,0,0,0,i,h
SOWriteLn>no window %i% %h%
SCRIPT
expect list "surname Unknown 1, handle given
Unknown as a name -1
age 50 1
mary without case 1
mary with case -1
partial Jo 0
column beyond the list -1
second list 0 0
no window 0 0"

# 3. Toolbar: the pointer rests on the centre of the third button of the first toolbar (Save);
# a toolbar that is not there leaves the pointer where it is.
read -r sx sy <<< "$(atspi centre gtk3-demo 'push button' Save)"
cat > "$work/toolbar.scp" <<'SCRIPT'
MouseMove>5,5
ToolBar>Builder,0,2
GetCursorPos>x,y
SOWriteLn>%x%,%y%
MouseMove>5,5
ToolBar>Builder,1,0
TBR>Builder,0,99
GetCursorPos>x,y
SOWriteLn>%x%,%y%
SCRIPT
expect toolbar "$sx,$sy
5,5"

# 4. Menus: positions 0,1 choose the second item of the first menu (Open, which opens a file
# chooser); positions 1,2,1 go through Preferences and its Color submenu to Green. A position
# beyond its menu chooses nothing.
cat > "$work/menu.scp" <<SCRIPT
Let>WIN_USEHANDLE=1
Let>WW_TIMEOUT=10
SelectMenu>$app_window,0,1
Let>WIN_USEHANDLE=0
WaitWindowOpen>Open File
SOWriteLn>file chooser %WW_RESULT%
CloseWindow>Open File
WaitWindowClosed>Open File
Let>WIN_USEHANDLE=1
SelectMenu>$app_window,1,2,1
SelectMenu>$app_window,0,42
SelectMenu>$app_window,1,2
SCRIPT
expect menu "file chooser TRUE"
[ "$(atspi checked gtk3-demo-application 'radio menu item' Green)" = 1 ]
check "the submenu's item Green is chosen" $? "Green is not checked"
[ "$(atspi checked gtk3-demo-application 'radio menu item' Red)" = 0 ]
check "Red is no longer chosen" $? "Red is still checked"

# 5. The caret: none while a button has the focus; in the text view it moves right as text is
# typed and back with Home, and the relative flag counts from the window's corner.
read -r tl tt tr tb <<< "$(atspi box gtk3-demo-application text '')"
cat > "$work/caret.scp" <<SCRIPT
Let>WIN_USEHANDLE=1
SetFocus>$app_window
GetCaretPos>x,y,0
SOWriteLn>on the button %x% %y%
MouseMove>$(( (tl + tr) / 2 )),$(( (tt + tb) / 2 ))
LClick
Wait>0.3
GetCaretPos>x0,y0,0
Send>hello
Wait>0.3
GetCaretPos>x1,y1,0
GetCaretPos>rx,ry,1
GetWindowPos>$app_window,wx,wy
Press>Home
Wait>0.3
GetCaretPos>x2,y2,0
If>{(%x0% >= $tl) AND (%x0% < $tl + 20) AND (%y0% >= $tt) AND (%y0% < $tb)}
  SOWriteLn>empty view: caret at its start
Else
  SOWriteLn>empty view: caret at %x0%,%y0% (view $tl,$tt,$tr,$tb)
EndIf
If>{(%x1% > %x0% + 10) AND (%y1% = %y0%)}
  SOWriteLn>typing moves it right
Else
  SOWriteLn>after typing %x1%,%y1% (before %x0%,%y0%)
EndIf
If>{(%rx% = %x1% - %wx%) AND (%ry% = %y1% - %wy%)}
  SOWriteLn>relative to the window
Else
  SOWriteLn>relative %rx%,%ry% absolute %x1%,%y1% window %wx%,%wy%
EndIf
If>{(%x2% = %x0%) AND (%y2% = %y0%)}
  SOWriteLn>Home moves it back
Else
  SOWriteLn>after Home %x2%,%y2% (start %x0%,%y0%)
EndIf
SCRIPT
expect caret "on the button NO_CARET NO_CARET
empty view: caret at its start
typing moves it right
relative to the window
Home moves it back"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
