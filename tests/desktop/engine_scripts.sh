#!/usr/bin/env bash
# The engine end to end on a real X server: scripts run by `tarnwick run` wait for, focus, move
# and size a real client, type into it, and are stopped and paused by keys another client
# presses. What happened is checked through the X server and the client's own log, not through
# the engine's answers. Run under with_x.sh:
#   tests/desktop/with_x.sh tests/desktop/engine_scripts.sh TARNWICK KEYLOG_CLIENT
set -u
engine=$1
client=$2
. "$(dirname "$0")/script_checks.sh" tw-e2e
wait_for_line() {  # wait_for_line FILE TEXT: until the engine has printed TEXT (it is running)
  for _ in $(seq 1 200); do grep -qx "$2" "$1" 2>/dev/null && return 0; sleep 0.05; done
  return 1
}
run_script() {  # run_script NAME TEXT: runs the script, output in $work/NAME.out, code in $work/NAME.code
  printf '%s\n' "$2" > "$work/$1.scp"
  (cd "$work" && timeout 60 "$engine" run "$work/$1.scp" > "$work/$1.out" 2> "$work/$1.err"; echo $? > "$work/$1.code")
}

# A client to drive: it logs the text its keys show.
"$client" "$work/typed.txt" "$work/events.txt" &
pids+=($!)

# Wait for it, focus it, type mixed text, move and size its outer frame, read its position.
text='Hello, World! Åå Ωω Ελληνικά 中文字 😀 e'$'\u0301'' done'
run_script drive "Let>WW_TIMEOUT=10
WaitWindowOpen>keylog*
SOWriteLn>found %WW_RESULT%
SetFocus>keylog client
Send>$text
Wait>0.5
MoveWindow>keylog client,200,150
ResizeWindow>keylog client,500,300
GetWindowPos>keylog client,x,y
GetWindowSize>keylog client,w,h
SOWriteLn>%x%,%y% %w%x%h%"
check "the script ran" "$(cat "$work/drive.code")" "exit code $(cat "$work/drive.code"): $(cat "$work/drive.err")"
grep -qx 'found TRUE' "$work/drive.out"; check "WaitWindowOpen found the client" $? "$(cat "$work/drive.out")"
[ "$(cat "$work/typed.txt")" = "$text" ]; check "typed text arrived exactly" $? "got '$(cat "$work/typed.txt")'"
grep -qx '200,150 500x300' "$work/drive.out"; check "position and size read back" $? "$(cat "$work/drive.out")"
# The outer frame as the X server has it: the client's parent is the window manager's frame.
wid=$(xdotool search --name '^keylog client$' | head -1)
frame=$(xwininfo -tree -id "$wid" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
geometry=$(xwininfo -id "$frame" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x","y" "w"x"h}')
[ "$geometry" = "200,150 500x300" ]; check "the frame is where the script put it" $? "xwininfo says $geometry"

# The stop key pressed by another client ends a Wait, a WaitWindowOpen and a long typing run.
stop_during() {  # stop_during NAME SCRIPT
  printf '%s\n' "$2" > "$work/$1.scp"
  local start=$SECONDS
  (cd "$work" && timeout 60 "$engine" run "$work/$1.scp" > "$work/$1.out" 2>&1) &
  local p=$!
  wait_for_line "$work/$1.out" ready
  sleep 0.5
  xdotool key shift+Escape
  wait "$p"
  local took=$((SECONDS - start))
  [ "$took" -lt 20 ] && ! grep -q after "$work/$1.out"; check "the stop key ends $1" $? "took ${took}s: $(cat "$work/$1.out")"
}
stop_during "a wait" "SOWriteLn>ready
Wait>30
SOWriteLn>after"
stop_during "a window wait" "SOWriteLn>ready
WaitWindowOpen>no such window*
SOWriteLn>after"
: > "$work/typed.txt"
stop_during "typing" "SOWriteLn>ready
SetFocus>keylog client
Let>SK_DELAY=20
Let>t=abcdefghijklmnopqrstuvwxyz
Let>t=%t%%t%%t%%t%%t%%t%%t%%t%%t%%t%%t%%t%%t%%t%%t%%t%%t%%t%%t%%t%
Send>%t%
SOWriteLn>after"
typed=$(wc -m < "$work/typed.txt")
[ "$typed" -gt 0 ] && [ "$typed" -lt 520 ]; check "typing stopped part way" $? "$typed characters typed"

# The pause key pauses a counting script and resumes it.
printf '%s\n' "SOWriteLn>ready" "Let>i=0" "Label>again" "Add>i,1" "SOWriteLn>%i%" "Wait>0.05" "If>i<400,again" > "$work/count.scp"
(cd "$work" && timeout 60 "$engine" run "$work/count.scp" > "$work/count.out" 2>&1) &
p=$!
wait_for_line "$work/count.out" ready
sleep 0.3
xdotool key Pause
sleep 0.5
before=$(wc -l < "$work/count.out")
sleep 1.5
during=$(wc -l < "$work/count.out")
xdotool key Pause
sleep 1
after=$(wc -l < "$work/count.out")
kill "$p" 2>/dev/null; wait "$p" 2>/dev/null
[ "$before" -eq "$during" ] && [ "$after" -gt "$during" ]; check "the pause key pauses and resumes" $? "lines: $before, $during while paused, $after after"

# SIGTERM ends a run the way the stop key does: a Shift the script pressed and a block of the
# person's input do not outlive the engine (another client's typing then shows lower case).
printf '%s\n' "SetFocus>keylog client" "Press>Shift" "BlockInput>1" "SOWriteLn>ready" "Wait>30" > "$work/held.scp"
(cd "$work" && exec "$engine" run "$work/held.scp" > "$work/held.out" 2>&1) &
p=$!
pids+=("$p")
wait_for_line "$work/held.out" ready
kill -TERM "$p" 2>/dev/null
wait "$p"
: > "$work/typed.txt"
xdotool key --window "$(xdotool search --name '^keylog client$' | head -1)" a 2>/dev/null || xdotool key a
sleep 0.5
[ "$(cat "$work/typed.txt")" = "a" ]; check "SIGTERM releases the keys the script held" $? "typed '$(cat "$work/typed.txt")'"

# Without the stop key: -NOSTOPKEY leaves Shift+Esc alone.
stop_free() {
  printf '%s\n' "SOWriteLn>ready" "Wait>3" "SOWriteLn>after" > "$work/nostop.scp"
  (cd "$work" && timeout 60 "$engine" run "$work/nostop.scp" -NOSTOPKEY > "$work/nostop.out" 2>&1) &
  local p=$!
  wait_for_line "$work/nostop.out" ready
  sleep 0.3
  xdotool key shift+Escape
  wait "$p"
  grep -q after "$work/nostop.out"
}
stop_free; check "-NOSTOPKEY keeps the stop key off" $? "$(cat "$work/nostop.out")"

echo "$failures failed"
[ "$failures" -eq 0 ]
