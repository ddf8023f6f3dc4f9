#!/usr/bin/env bash
# Input that lands where and when a script says, on a desktop with a window manager and a busy
# machine: keys typed after a click go to the window clicked, keys sent right after a window
# opened reach it, a window that opens as the engine starts is seen, no typed character is lost
# under load, a window restored from maximised is where the script put it, and an unattended
# run never waits on a box. What happened is read from the clients' own logs (an Xlib client of
# ours and a GTK 3 form). Run under with_x.sh, with a load beside it:
#   tests/desktop/with_x.sh --load [--wm xfwm4] tests/desktop/input_order_scripts.sh TARNWICK KEYLOG_CLIENT
set -u
engine=$1
client=$2
. "$(dirname "$0")/script_checks.sh" tw-order
run_script() {  # run_script NAME TEXT [OPTIONS...]: output in $work/NAME.out, .err, .code
  local name=$1 text=$2; shift 2
  printf '%s\n' "$text" > "$work/$name.scp"
  (cd "$work" && timeout 120 "$engine" run "$@" "$work/$name.scp" > "$work/$name.out" 2> "$work/$name.err"
   echo $? > "$work/$name.code")
}
start_client() {  # start_client NAME X,Y TITLE: keylog client logging to $work/NAME.{text,events}
  : > "$work/$1.text"; : > "$work/$1.events"
  "$client" "$work/$1.text" "$work/$1.events" "$2" "$3" &
  pids+=($!)
  eval "${1}_pid=$!"
  for _ in $(seq 1 300); do grep -q '^ready' "$work/$1.events" && return 0; sleep 0.05; done
  echo "FAILED: client $1 did not start"; exit 1
}
stop_client() { local p; eval "p=\$${1}_pid"; kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; }

# Keys typed after a click go to the window that was clicked: the window manager gives the
# focus on the press, which it holds back until it has acted.
start_client left 100,100 "left pad"
start_client right 700,100 "right pad"
for round in 1 2 3; do
  : > "$work/left.text"; : > "$work/right.text"
  run_script clicks "MouseMove>300,250
LClick
Send>two
MouseMove>900,250
LClick
Send>one
MouseMove>310,260
LClick
Send>three"
  sleep 0.3
  got="left=$(cat "$work/left.text") right=$(cat "$work/right.text")"
  [ "$got" = "left=twothree right=one" ]; check "keys after clicks reach the clicked window (round $round)" $? "$got"
done

# The same in one GTK window: a click into an entry, then keys, twice.
clients=$(dirname "$0")/clients
: > "$work/form.log"
/usr/bin/python3 "$clients/gtk_form.py" "$work/form.log" --title "gtk form" --geometry 600x300+700+500 &
form_pid=$!
pids+=($form_pid)
for _ in $(seq 1 300); do grep -q '^ready' "$work/form.log" && break; sleep 0.05; done
read -r first second < <(sed -n 's/^ready first=\([0-9,]*\) second=\([0-9,]*\)/\1 \2/p' "$work/form.log")
for round in 1 2 3; do
  run_script form "MouseMove>$first
LClick
Send>two$round
MouseMove>$second
LClick
Send>one$round"
  sleep 0.3
  got=$(tail -n 1 "$work/form.log")
  [ "$got" = "first=$(printf 'two%s' $(seq 1 $round) | tr -d '\n') second=$(printf 'one%s' $(seq 1 $round) | tr -d '\n')" ]
  check "keys after clicks reach the clicked GTK entry (round $round)" $? "$got"
done
kill "$form_pid"; wait "$form_pid" 2>/dev/null

# Clicks at distinct places, mixed buttons, through the engine's commands: every press and its
# release where the script put the pointer, in the script's order.
: > "$work/left.events"
run_script mixed "MouseMove>200,200
LClick
MouseMove>220,210
RClick
MouseMove>240,220
LDblClick
MouseMove>260,230
MClick"
sleep 0.3
got=$(grep -E '^(button|release) ' "$work/left.events" | tr '\n' ';')
want="button 1 200 200;release 1 200 200;button 3 220 210;release 3 220 210;button 1 240 220;release 1 240 220;button 1 240 220;release 1 240 220;button 2 260 230;release 2 260 230;"
[ "$got" = "$want" ]; check "clicks land in order where they were sent" $? "$got"
stop_client left
stop_client right

# Keys sent right after a window opened reach it: the wait ends once the window is on screen,
# the focus once the window really has it, and the window list shows it at once.
for round in 1 2 3 4; do
  rm -f "$work/cat$round.txt"
  run_script opened "Let>WW_TIMEOUT=20
Run>xterm -title catter$round -e sh -c \"cat > $work/cat$round.txt\"
WaitWindowOpen>catter$round
GetWindowList>list
Position>catter$round,%list%,1,listed
SOWriteLn>listed %listed%
SetFocus>catter$round
Send>hello
Press>Enter
Wait>0.3
CloseWindow>catter$round"
  for _ in $(seq 1 100); do [ -s "$work/cat$round.txt" ] && break; sleep 0.05; done
  got=$(cat "$work/cat$round.txt" 2>/dev/null)
  [ "$got" = "hello" ]; check "keys right after the window opened arrive (round $round)" $? "got '$got': $(cat "$work/opened.err")"
  ! grep -qx 'listed 0' "$work/opened.out"; check "the window list shows the window that opened (round $round)" $? "$(cat "$work/opened.out")"
done

# A window that opens as the engine starts is seen, whichever comes first.
missed=0
for round in $(seq 1 6); do
  printf '%s\n' "Let>WW_TIMEOUT=10" "WaitWindowOpen>racer $round" "SOWriteLn>%WW_RESULT%" > "$work/race.scp"
  (cd "$work" && timeout 60 "$engine" run "$work/race.scp" > "$work/race.out" 2>&1) &
  engine_pid=$!
  "$client" "$work/race.text" "$work/race.events" 400,400 "racer $round" &
  racer=$!
  wait "$engine_pid"
  grep -qx TRUE "$work/race.out" || missed=$((missed + 1))
  kill "$racer"; wait "$racer" 2>/dev/null
done
[ "$missed" -eq 0 ]; check "a window opening as the engine starts is seen" $? "missed in $missed of 6 runs"

# No typed character is lost on the busy machine, also those typed through borrowed keycodes.
start_client typing 100,100 "typing pad"
text='café naïve Müller ß ñ Å ÿ Ωμέγα λ 漢字日本語 😀 ĀāĒēĪī ŁłŃń żźŻŹ done'
for round in 1 2 3; do
  : > "$work/typing.text"
  run_script typed "SetFocus>typing pad
Send>$text"
  for _ in $(seq 1 100); do [ "$(cat "$work/typing.text")" = "$text" ] && break; sleep 0.05; done
  [ "$(cat "$work/typing.text")" = "$text" ]; check "no character lost under load (round $round)" $? "got '$(cat "$work/typing.text")'"
done

# The same into Tk, which loses a key whose keycode was bound while it was busy unless it has
# seen the change first: a fresh window each round, so every binding is new to it.
tk_text='41😀t本X9<É?JV(NucaÖ"84δ0Jd.(ÑähÄonyb^@B:2S*W字'
for round in 1 2 3; do
  : > "$work/tk.log"
  /usr/bin/python3 "$clients/tk_logger.py" "$work/tk.log" --title "tk pad $round" --geometry 800x500+100+100 &
  tk_pid=$!
  pids+=($tk_pid)
  for _ in $(seq 1 300); do grep -q '^ready' "$work/tk.log" && break; sleep 0.05; done
  run_script tk "SetFocus>tk pad $round
Send>$tk_text"
  want=$(printf '%s' "$tk_text" | /usr/bin/python3 -c 'import sys; print(" ".join("U+%04X" % ord(c) for c in sys.stdin.read()))')
  for _ in $(seq 1 100); do
    got=$(sed -n 's/^key //p' "$work/tk.log" | tr '\n' ' ' | sed 's/ $//')
    [ "$got" = "$want" ] && break
    sleep 0.05
  done
  [ "$got" = "$want" ]; check "no character lost in Tk under load (round $round)" $? "got $got"
  kill "$tk_pid"; wait "$tk_pid" 2>/dev/null
done

# A window moved, maximised and restored is back where the script put it.
run_script drift "MoveWindow>typing pad,300,200
WindowAction>1,typing pad
WindowAction>0,typing pad
GetWindowPos>typing pad,x,y
SOWriteLn>%x%,%y%"
[ "$(cat "$work/drift.out")" = "300,200" ]; check "a restored window keeps its place" $? "$(cat "$work/drift.out") $(cat "$work/drift.err")"
stop_client typing

# An unattended run answers the engine's own boxes on standard error and goes on; without the
# option the error box would wait for a person on this display.
run_script unattended "SetFocus>no such window here
SOWriteLn>after" --unattended --fail-on-error
[ "$(cat "$work/unattended.code")" = 1 ] && grep -qx after "$work/unattended.out" && grep -q 'no such window here' "$work/unattended.err"
check "an unattended run does not wait on the error box" $? "code $(cat "$work/unattended.code"): $(cat "$work/unattended.out") $(cat "$work/unattended.err")"

# A private desktop has only the script's windows: no window about the window manager's
# settings, and no complaint about a missing runtime folder.
printf '%s\n' "GetWindowList>list" "SOWriteLn>[%list%]" > "$work/headless.scp"
(unset XDG_RUNTIME_DIR; cd "$work" && timeout 60 "$engine" run --headless "$work/headless.scp" > "$work/headless.out" 2> "$work/headless.err")
[ "$(cat "$work/headless.out")" = "[]" ]; check "a headless desktop lists no window of its own" $? "$(cat "$work/headless.out")"
! grep -q 'XDG_RUNTIME_DIR' "$work/headless.err"; check "a headless run needs no runtime folder" $? "$(cat "$work/headless.err")"

[ "$failures" -eq 0 ]
