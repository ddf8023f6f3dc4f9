#!/usr/bin/env bash
# The control commands end to end against real programs on a private X server with a session
# bus and its accessibility bus: a GTK 3 form (zenity --forms), a Qt 6 form (qt_form) and a plain
# Xlib program without accessibility (xterm). Run under with_x.sh and dbus-run-session:
#   tests/desktop/with_x.sh dbus-run-session -- tests/controls/controls_scripts.sh TARNWICK QT_FORM
set -u
engine=$1
qt_form=$2
. "$(dirname "$0")/../desktop/script_checks.sh" tw-controls
for tool in zenity xterm dbus-send; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)"; exit 2; }
done
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_RUNTIME_DIR="$work"
# Programs register with the accessibility bus when they start; it must be up before them.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null ||
  { echo "the accessibility bus does not start (install at-spi2-core)"; exit 2; }

run_script() {  # run_script NAME: runs $work/NAME.scp, output in $work/NAME.out
  (cd "$work" && timeout 60 "$engine" run "$work/$1.scp" /LOGFILE="$work/$1.log" > "$work/$1.out" 2> "$work/$1.err")
}
expect() {  # expect NAME FILE-WITH-EXPECTED-LINES
  diff -u "$2" <(tr -d '\r' < "$work/$1.out") > "$work/$1.diff"
  check "$1" $? "$(cat "$work/$1.diff" "$work/$1.err" | head -40)"
}

# --- GTK 3: a form with two entries, a password field and a combo box --------------------------
zenity --forms --title="Order form" --text="Enter the order" --add-entry="Name" --add-entry="City" \
  --add-password="Pin" --add-combo="Size" --combo-values="S|M|L" > "$work/zenity.out" 2> /dev/null &
zenity_pid=$!
pids+=("$zenity_pid")

cat > "$work/gtk_read.scp" <<'SCRIPT'
Let>WW_TIMEOUT=20
WaitWindowOpen>Order form
GetWindowText>Order form,all
SOWriteLn>[%all%]
GetControlText>Order form,Edit,4,v
SOWriteLn>Edit 4: %v%
GetControlText>Order form,label,0,v
SOWriteLn>label 0: %v%
GetControlText>Order form,Static,3,v
SOWriteLn>Static 3: %v%
GetControlText>Order f*,push button,2,v
SOWriteLn>wildcard title, push button 2: %v%
GetControlText>No such window,Edit,1,v
SOWriteLn>absent window: %v%
GetWindowText>No such window,none
SOWriteLn>absent window text: [%none%]
FindWindowWithText>Enter the order,0,w
SOWriteLn>found: %w%
FindWindowWithText>PUSH BUTTON "Canc,0,w
SOWriteLn>found by role: %w%
FindWindowWithText>no control says this,0,w
SOWriteLn>not found: %w%
Let>WIN_USEHANDLE=1
FindWindowWithText>no control says this,0,w
SOWriteLn>not found in handle mode: %w%
FindWindowWithText>Enter the order,0,w
GetWindowHandle>Order form,h
Let>WIN_USEHANDLE=0
If>%w%=%h%
SOWriteLn>handle mode gives the window's handle
EndIf
SCRIPT
run_script gtk_read
cat > "$work/gtk_read.expected" <<'EXPECTED'
[Enter the order
S
M
L
Size
Pin
City
Name
Enter the order
Cancel
OK]
Edit 4: ##NOSUCHOBJECT##
label 0: ##NOSUCHOBJECT##
Static 3: City
wildcard title, push button 2: OK
absent window: ##NOSUCHWINDOW##
absent window text: []
found: Order form
found by role: Order form
not found: NOT FOUND
not found in handle mode: 0
handle mode gives the window's handle
EXPECTED
expect gtk_read "$work/gtk_read.expected"

# The walk reads an application's own cache of its objects and asks live only for what the cache
# leaves out; its texts, in walk order, must be what libatspi reads asking object by object. The
# cases: a GTK form whose combo box keeps its menu out of the cache, a GTK list of 600 cells
# the cache leaves out (their table's children come in one answer), and (below) a Qt form, whose
# toolkit keeps no such cache.
compare_walk() {  # compare_walk TITLE WHAT
  printf 'Let>WW_TIMEOUT=20\nWaitWindowOpen>%s\nGetWindowText>%s,t\nSOWriteLn>%%t%%\n' "$1" "$1" > "$work/walk.scp"
  run_script walk
  /usr/bin/python3 "$(dirname "$0")/../desktop/controls_items_atspi.py" texts "$1" > "$work/walk.expected" 2>&1
  diff -u "$work/walk.expected" <(tr -d '\r' < "$work/walk.out") > "$work/walk.diff"
  check "the walk of $2 reads what libatspi reads" $? "$(cat "$work/walk.diff" "$work/walk.err" | head -20)"
}
rows=()
for i in $(seq 1 300); do rows+=("Row $i" "$((i * 3)) kB"); done
zenity --list --title="Many rows" --column=Name --column=Size "${rows[@]}" > /dev/null 2>&1 &
list_pid=$!
pids+=("$list_pid")
compare_walk "Order form" "a GTK form with a combo box"
compare_walk "Many rows" "a GTK list of 300 rows"
kill "$list_pid" 2>/dev/null

# Writing: by class and instance, by handle, typed through the focus, and pressing OK. The
# order of the fields is GTK's: the City entry comes before the Name entry.
cat > "$work/gtk_write.scp" <<'SCRIPT'
Let>IGNOREERRORS=1
Let>WW_TIMEOUT=20
WaitWindowOpen>Order form
GetWindowHandle>Order form,win
SetControlText>Order form,text,2,Ann
GetControlText>Order form,text,2,v
SOWriteLn>text 2: %v%
SetControlText>Order form,text,9,nobody
SetControlText>No such window,text,1,nobody
FindObject>%win%,text,,1,city,l,t,r,b,txt
Let>good={(%r%>%l%) AND (%b%>%t%)}
SOWriteLn>City empty: [%txt%] rectangle: %good%
FindObject>%win%,Edit,Ann,1,name,l,t,r,b,txt
Let>good={%name%<>%city%}
SOWriteLn>found by text: %txt% %good%
Let>LAST_ERROR=
Let>h=unchanged
FindObject>%win%,Edit,,1,h,l,t,r,b,txt,extra
SOWriteLn>eleven items: [%LAST_ERROR%] %h%
FindObject>%win%,push button,Neither,1,h,l,t,r,b,txt
SOWriteLn>%LAST_ERROR%
ObjectSendText>%city%,Kö%LF%ln
GetControlText>Order form,text,1,v
SOWriteLn>typed: %v%
GetFocusedObject>f
If>%f%=%city%
SOWriteLn>the typed field has the focus
EndIf
ObjectSendKeys>%city%,CTRL_DN,VK65,CTRL_UP,Bonn am Rhein
GetControlText>Order form,text,1,v
SOWriteLn>after Ctrl+A and typing: %v%
FindObject>%win%,password text,,1,pin,l,t,r,b,txt
SetObjectText>%pin%,4711
FindObject>%win%,push button,OK,1,okbutton,l,t,r,b,txt
MouseOver>Order form,OK
GetCursorPos>x,y
Let>good={(%x%=%l%+(%r%-%l%) DIV 2) AND (%y%=%t%+(%b%-%t%) DIV 2)}
SOWriteLn>the pointer is on OK's centre: %good%
Let>LAST_ERROR=
ObjectSendText>1999999999,x
SOWriteLn>unknown handle: %LAST_ERROR%
Let>LAST_ERROR=
ObjectSendKeys>4242,VK65
SOWriteLn>not a window: %LAST_ERROR%
PushButton>Order form,OK
WaitWindowClosed>Order form
Let>LAST_ERROR=
ObjectSendText>%city%,x
SOWriteLn>gone: %LAST_ERROR%
SetObjectText>%city%,x
GetCheckBox>Order form,OK,c
SOWriteLn>window gone: %c%
SCRIPT
run_script gtk_write
cat > "$work/gtk_write.expected" <<'EXPECTED'
text 2: Ann
City empty: [] rectangle: TRUE
found by text: Ann TRUE
eleven items: [] unchanged
Object not located in FindObject
typed: Köln
the typed field has the focus
after Ctrl+A and typing: Bonn am Rhein
the pointer is on OK's centre: TRUE
unknown handle: The window handle is not valid.
not a window: The window handle is not valid.
gone: The window handle is not valid.
window gone: -1
EXPECTED
expect gtk_write "$work/gtk_write.expected"
wait "$zenity_pid"
check "OK pressed: zenity reports the form" $? "zenity did not end with 0"
grep -q '^Ann|Bonn am Rhein|4711|' "$work/zenity.out"
check "the form holds what the script wrote" $? "zenity gave: $(cat "$work/zenity.out")"

# --- Qt 6: check boxes in three states, a line edit, a button with a mnemonic -----------------
"$qt_form" > "$work/qtform.out" 2> "$work/qtform.err" &
qt_pid=$!
pids+=("$qt_pid")
compare_walk "Tarnwick Qt Form" "a Qt form"
cat > "$work/qt.scp" <<'SCRIPT'
Let>WW_TIMEOUT=20
WaitWindowOpen>Tarnwick Qt Form
Let>box=Express delivery
GetCheckBox>Tarnwick Qt Form,%box%,c1
GetCheckBox>Tarnwick Qt Form,Gift wrap,c2
GetCheckBox>Tarnwick Qt Form,Partial,c3
GetCheckBox>Tarnwick Qt Form,No such box,c4
GetCheckBox>No such window,Gift wrap,c5
SOWriteLn>read: %c1% %c2% %c3% %c4% %c5%
SetCheckBox>Tarnwick Qt Form,Gift wrap,true
SetCheckBox>Tarnwick Qt Form,%box%,0
SetCheckBox>Tarnwick Qt Form,Partial,FALSE
GetWindowHandle>Tarnwick Qt Form,win
Let>WIN_USEHANDLE=1
GetCheckBox>%win%,Gift wrap,c2
GetCheckBox>%win%,%box%,c1
GetCheckBox>%win%,Partial,c3
Let>WIN_USEHANDLE=0
SOWriteLn>after setting: %c1% %c2% %c3%
GetControlText>Tarnwick Qt Form,Edit,1,v
SOWriteLn>line edit: %v%
SetControlText>Tarnwick Qt Form,Edit,1,Zoë Ölund
PushButton>Tarnwick Qt Form,&Send
PushButton>Tarnwick Qt Form,Other
Wait>0.5
PushButton>Tarnwick Qt Form,Send
WaitWindowClosed>Tarnwick Qt Form
SOWriteLn>closed
SCRIPT
run_script qt
printf 'read: 1 0 2 -1 -1\nafter setting: 0 1 0\nline edit: initial\nclosed\n' > "$work/qt.expected"
expect qt "$work/qt.expected"
wait "$qt_pid"
printf 'other pressed\nsent: Zoë Ölund express=0 gift=1 partial=0\n' | cmp -s - "$work/qtform.out"
check "Qt: the caption must match exactly (\"&Send\" presses nothing), Send sends the form" $? "qt form gave: $(cat "$work/qtform.out")"

# --- A plain X program has no controls -------------------------------------------------------
xterm -T "Plain xterm" -e sleep 60 &
pids+=($!)
cat > "$work/plain.scp" <<'SCRIPT'
Let>WW_TIMEOUT=20
WaitWindowOpen>Plain xterm
GetWindowText>Plain xterm,all
GetControlText>Plain xterm,Edit,1,v
GetCheckBox>Plain xterm,OK,c
SOWriteLn>[%all%] %v% %c%
SCRIPT
run_script plain
printf '[] ##NOSUCHOBJECT## -1\n' > "$work/plain.expected"
expect plain "$work/plain.expected"

[ "$failures" -eq 0 ]
