#!/usr/bin/env bash
# The event watcher end to end on a real X server: one script registers every desktop kind and
# reports from its handlers; this script changes the desktop from outside (a window opens and
# closes, keys are held through XTest, the pointer moves, the root window turns red, a program
# starts, a file appears) and checks that each handler fires, keeps firing while its condition
# lasts and stops when it ends. Run under with_x.sh:
#   tests/desktop/with_x.sh tests/desktop/event_scripts.sh TARNWICK WINDOW_CLIENT
set -u
engine=$1
client=$2
. "$(dirname "$0")/script_checks.sh" tw-events
out=$work/events.out
wait_for_line() {  # wait_for_line TEXT: until the engine has printed TEXT (10 s at most)
  for _ in $(seq 1 200); do grep -qx "$1" "$out" 2>/dev/null && return 0; sleep 0.05; done
  return 1
}
expect() {  # expect NAME TEXT
  wait_for_line "$2"; check "$1" $? "no line '$2' in: $(tr '\n' '|' < "$out")"
}

xsetroot -solid black
cp "$(command -v sleep)" "$work/tw-watched-sleeper"
mkdir "$work/inbox"
cat > "$work/events.scp" <<SCRIPT
OnEvent>WINDOW_OPEN,Event Target*,1,Opened
Let>v_stop=0
SOWriteLn>ready
Label>idle
Wait>0.05
If>v_stop=0,idle
Exit>0

SRT>Opened
  SOWriteLn>window opened
  OnEvent>WINDOW_OPEN,Event Target*,1,
  OnEvent>WINDOW_NOTOPEN,Event Target*,1,Closed
END>Opened
SRT>Closed
  SOWriteLn>window closed
  OnEvent>WINDOW_NOTOPEN,Event Target*,1,
  Let>v_plain=0
  Let>v_ctrl=0
  OnEvent>KEY_DOWN,VK27,0,PlainEscape
  OnEvent>KEY_DOWN,VK27,2,CtrlEscape
  SOWriteLn>hold ctrl escape
END>Closed
SRT>CtrlEscape
  Let>v_ctrl=v_ctrl+1
  If>v_ctrl=5
    SOWriteLn>ctrl escape held: plain=%v_plain%
  EndIf
END>CtrlEscape
SRT>PlainEscape
  Let>v_plain=v_plain+1
  If>v_plain=5
    OnEvent>KEY_DOWN,VK27,2,
    SOWriteLn>escape held
    Wait>0.5
    Let>v_before=%v_plain%
    Wait>0.3
    If>v_plain=%v_before%
      SOWriteLn>escape released
      OnEvent>KEY_DOWN,VK27,0,
      OnEvent>MOUSE_POS,123,234,Pointer
      SOWriteLn>move the pointer
    EndIf
  EndIf
END>PlainEscape
SRT>Pointer
  SOWriteLn>pointer there
  OnEvent>MOUSE_POS,123,234,
  OnEvent>PIXEL_COLOR,5:5,255,Red
  SOWriteLn>paint it red
END>Pointer
SRT>Red
  SOWriteLn>red
  OnEvent>PIXEL_COLOR,5:5,255,
  OnEvent>PROCESS_EXISTS,tw-watched-sleeper,,Started
  SOWriteLn>start the program
END>Red
SRT>Started
  SOWriteLn>program started
  OnEvent>PROCESS_EXISTS,tw-watched-sleeper,,
  OnEvent>FILE_EXISTS,$work/inbox/*.job,,Arrived
  SOWriteLn>drop the file
END>Started
SRT>Arrived
  SOWriteLn>file arrived
  OnEvent>FILE_EXISTS,$work/inbox/*.job,,
  Let>v_stop=1
END>Arrived
SCRIPT

(cd "$work" && timeout 120 "$engine" run "$work/events.scp" > "$out" 2> "$work/events.err"; echo $? > "$work/events.code") &
engine_pid=$!
pids+=($engine_pid)
expect "the script runs" ready
sleep 0.3
grep -qx "window opened" "$out"; [ $? -ne 0 ]; check "WINDOW_OPEN waits for the window" $? "fired without it"

# The client lives until its standard input ends: a pipe held open here keeps the window up until
# the handler has seen it (with no input it would close at once and the watcher could miss it).
mkfifo "$work/client.in"
"$client" "Event Target 1" > "$work/client.out" < "$work/client.in" &
client_pid=$!
pids+=($client_pid)
exec 7> "$work/client.in"
expect "WINDOW_OPEN fires when the window maps" "window opened"
exec 7>&-
wait "$client_pid" 2>/dev/null
expect "WINDOW_NOTOPEN fires when it goes" "window closed"

wait_for_line "hold ctrl escape"
xdotool keydown ctrl+Escape
expect "KEY_DOWN code 2 fires while Ctrl+Escape is held, code 0 does not" "ctrl escape held: plain=0"
xdotool keyup Escape keyup ctrl
xdotool keydown Escape
expect "KEY_DOWN code 0 fires while Escape alone is held" "escape held"
xdotool keyup Escape
expect "KEY_DOWN stops firing when the key goes up" "escape released"

wait_for_line "move the pointer"
xdotool mousemove 123 234
expect "MOUSE_POS fires at the position" "pointer there"

wait_for_line "paint it red"
xsetroot -solid '#ff0000'
expect "PIXEL_COLOR fires when the pixel turns red" "red"

wait_for_line "start the program"
"$work/tw-watched-sleeper" 60 &
pids+=($!)
expect "PROCESS_EXISTS fires when the program starts" "program started"

wait_for_line "drop the file"
echo job > "$work/inbox/first.job"
expect "FILE_EXISTS fires when a matching file appears" "file arrived"

wait "$engine_pid"
[ "$(cat "$work/events.code" 2>/dev/null)" = 0 ]; check "the script ended by itself" $? "code $(cat "$work/events.code" 2>/dev/null): $(cat "$work/events.err")"
xsetroot -solid black
echo "$failures failure(s)"
[ "$failures" -eq 0 ]
