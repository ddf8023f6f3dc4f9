#!/usr/bin/env bash
# Custom dialogs as real windows on an X server with a window manager: a non-modal dialog whose
# action follows clicks and closing, a modal one typed into, a multiple-selection list, properties
# by name, and subroutines bound to events (with arguments, and nested up to the limit). Clicks and
# keys come from xdotool as a person's would. Run under with_x.sh:
#   tests/desktop/with_x.sh tests/dialogs/dialog_scripts.sh TARNWICK
set -u
engine=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../desktop/script_checks.sh" tw-dialogs
command -v xdotool >/dev/null || { echo "xdotool is missing (install xdotool)"; exit 2; }
export LSAN_OPTIONS="suppressions=$here/../boxes/lsan_qt.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

wait_line() {  # wait_line NAME LINE: until the script printed LINE (up to 20 s)
  for _ in $(seq 1 200); do
    grep -qxF -- "$2" "$work/$1.out" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
click() {  # click TITLE-REGEX X Y: a left click at X,Y inside the window
  local id
  id=$(find_window "$1") || { echo "no window $1"; return 1; }
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
  sleep 0.2
  xdotool mousemove --window "$id" "$2" "$3" click 1
}
expect() {  # expect NAME LINE...
  local name=$1; shift
  for line in "$@"; do
    grep -qxF -- "$line" "$work/$name.out"; check "$name: $line" $? "not in output: $(cat "$work/$name.out" "$work/$name.err")"
  done
}

# 1. Non-modal: "0" at once, the clicked button's number, "0" again after a reset, a change of
# the edit seen by the event watcher, "2" once closed.
cat > "$work/modeless.scp" <<'SCP'
Dialog>Dlg
   Caption=Modeless Test
   Width=300
   Height=150
   Button=Five,10,10,100,40,5
   Button=Seven,150,10,100,40,7
   Edit=Field,10,80,200,
EndDialog>Dlg
Let>v_changed=no
OnEvent>DIALOG_CHANGE,dlg,field,FieldChanged
Show>Dlg
GetDialogAction>Dlg,a
SOWriteLn>first=%a%
SOWriteLn>shown
Label>await_click
Wait>0.05
GetDialogAction>Dlg,a
If>a=0,await_click
SOWriteLn>clicked=%a%
ResetDialogAction>Dlg
GetDialogAction>Dlg,a
SOWriteLn>reset=%a%
SOWriteLn>ready again
Label>await_second
Wait>0.05
GetDialogAction>Dlg,a
If>a=0,await_second
SOWriteLn>second=%a%
Label>await_change
Wait>0.05
If>v_changed=no,await_change
SOWriteLn>changed
Label>await_close
Wait>0.05
GetDialogAction>Dlg,a
If>a<>2,await_close
SOWriteLn>closed=%a%
Exit>0
SRT>FieldChanged
  Let>v_changed=yes
END>FieldChanged
SCP
start_script modeless
wait_line modeless shown
click "^Modeless Test$" 60 30
wait_line modeless "ready again"
click "^Modeless Test$" 200 30
wait_line modeless "second=7"
click "^Modeless Test$" 100 90
xdotool type --delay 20 "x"
wait_line modeless changed
# Closed through the window manager, as the close box does.
id=$(find_window "^Modeless Test$") && xdotool windowactivate --sync "$id" && sleep 0.2 && xdotool key alt+F4
finish_script
expect modeless "first=0" "clicked=5" "reset=0" "second=7" "changed" "closed=2"

# 2. Modal: the typed text and the ticked box reach their variables; the result is the button's.
cat > "$work/modal.scp" <<'SCP'
Dialog>Form
   Caption=Modal Test
   Width=320
   Height=200
   Edit=Name,10,10,200,start
   CheckBox=Agree,I agree,10,50,200,FALSE
   ListBox=Colours,10,80,120,80,red%CRLF%green%CRLF%blue,TRUE
   Button=OK,220,120,80,30,1
EndDialog>Form
SetDialogObjectFocus>Form,Name
Show>Form,result
SOWriteLn>result=%result%
SOWriteLn>Name=%Form.Name%
SOWriteLn>Agree=%Form.Agree%
StringReplace>Form.Colours,%CRLF%,|,picked
SOWriteLn>Colours=%picked% index=%Form.Colours.ItemIndex%
GetDialogProperty>Form,Name,Text,v
SOWriteLn>property=%v%
GetDialogProperty>Form,Name,Sparkle,v
SOWriteLn>unknown=%v%
SetDialogProperty>Form,,Caption,Changed Title
GetDialogProperty>Form,,Caption,v
SOWriteLn>caption=%v%
SCP
start_script modal
id=$(find_window "^Modal Test$")
xdotool windowactivate --sync "$id" 2>/dev/null
sleep 0.3
click "^Modal Test$" 100 20
xdotool key ctrl+a
xdotool type --delay 20 "Ann Lee"
click "^Modal Test$" 15 58
click "^Modal Test$" 40 88
xdotool key ctrl+Down ctrl+Down ctrl+space
click "^Modal Test$" 260 135
finish_script
expect modal "result=1" "Name=Ann Lee" "Agree=True" "Colours=red|blue index=2" "property=start" \
  "unknown=NO_SUCH_PROPERTY" "caption=Changed Title"

# 3. Handlers: OnClick runs its subroutine with its arguments; a handler that waits lets the
# next click's handler run inside it, up to the nesting limit.
cat > "$work/handlers.scp" <<'SCP'
Dialog>Hd
object Hd: TForm
  Caption = 'Handler Test'
  ClientWidth = 300
  ClientHeight = 120
  object Press: tVRButton
    Left = 10
    Top = 10
    Width = 120
    Height = 40
    Caption = 'Press'
  end
  object Nest: tVRButton
    Left = 150
    Top = 10
    Width = 120
    Height = 40
    Caption = 'Nest'
  end
end
EndDialog>Hd
Let>depth=0
Let>deepest=0
Let>runs=0
AddDialogHandler>Hd,Press,OnClick,Pressed(first,%depth%)
AddDialogHandler>Hd,Nest,OnClick,Nested
Show>Hd
SOWriteLn>shown
Label>await
Wait>0.05
If>runs<25,await
SOWriteLn>deepest=%deepest% runs=%runs%
CloseDialog>Hd
SRT>Pressed
  SOWriteLn>pressed %Pressed_var_1% %Pressed_var_2%
END>Pressed
SRT>Nested
  Let>depth=depth+1
  Let>runs=runs+1
  If>depth>deepest
    Let>deepest=depth
  EndIf
  SOWriteLn>nested %depth%
  Wait>1.5
  Let>depth=depth-1
END>Nested
SCP
start_script handlers
wait_line handlers shown
click "^Handler Test$" 60 30
wait_line handlers "pressed first 0"
# 25 clicks while each handler waits: only 21 handler runs may be in progress at one time.
id=$(find_window "^Handler Test$")
for _ in $(seq 1 25); do xdotool mousemove --window "$id" 200 30 click 1; sleep 0.05; done
sleep 3
for _ in $(seq 1 4); do xdotool mousemove --window "$id" 200 30 click 1; sleep 1.7; done
finish_script
expect handlers "pressed first 0" "nested 21"
grep -qxF "nested 22" "$work/handlers.out"
check "handlers: no 22nd nested run" $((1 - $?)) "$(cat "$work/handlers.out")"

# 4. The dialog's own close event: CloseDialog runs its handler; the end of the run closes the
# dialogs without running script lines any more.
cat > "$work/closing.scp" <<'SCP'
Dialog>Cl
   Caption=Closing Test
   Button=OK,10,10,75,25,1
EndDialog>Cl
AddDialogHandler>Cl,,OnClose,Closing
Show>Cl
CloseDialog>Cl
Wait>0.2
Show>Cl
SOWriteLn>end of script
Exit>0
SRT>Closing
  SOWriteLn>closing
END>Closing
SCP
start_script closing
finish_script
check "closing: one run of the close handler" $([ "$(grep -c closing "$work/closing.out")" = 1 ]; echo $?) \
  "$(cat "$work/closing.out" "$work/closing.err")"
expect closing "end of script"

# 5. Size bounds: a block of more objects than a dialog holds keeps the first 10,000 and says
# so, and the window with them all shows and closes (the toolkit's painting recursed once per
# label and overflowed the stack with 30,000); a client area asked for 32767 wide is 8192 (its
# picture alone would take 4 GB).
{
  echo "Dialog>Many"
  echo "   Caption=Many Labels"
  echo "   Width=32767"
  for i in $(seq 1 10001); do echo "   Label=label $i,$((i % 400)),$((i / 400))"; done
  echo "EndDialog>Many"
  echo "Show>Many"
  echo "Wait>1"
  echo "GetDialogProperty>Many,vrLabel10000,Caption,last"
  echo "Let>beyond="
  echo "GetDialogProperty>Many,vrLabel10001,Caption,beyond"
  echo "SOWriteLn>last=%last% beyond=[%beyond%]"
  echo "SetDialogProperty>Many,,ClientWidth,32767"
  echo "GetDialogProperty>Many,,ClientWidth,w"
  echo "SOWriteLn>client width=%w%"
  echo "CloseDialog>Many"
  echo "SOWriteLn>end"
} > "$work/many.scp"
(cd "$work" && timeout 60 "$engine" run --unattended "$work/many.scp" > "$work/many.out" 2> "$work/many.err")
expect many "last=label 10000 beyond=[]" "client width=8192" "end"
grep -q "Unable to load content for dialog: Many" "$work/many.err"; check "many: the cut is reported" $? "$(cat "$work/many.err")"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
