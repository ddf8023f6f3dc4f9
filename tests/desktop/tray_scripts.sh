#!/usr/bin/env bash
# Tray icons and pop-up menus on an X server with a window manager and an XEmbed tray (trayer):
# an icon embedded in the tray, hidden and shown again and removed; a click on it runs the bound
# subroutine with its arguments; a pop-up menu answered from the keyboard; the engine's own icon,
# packaged with its picture or with -NOSYSTRAY, and ChangeIcon; and, once the tray is gone, the note and success without icons. Run under
#   tests/desktop/with_x.sh --tray tests/desktop/tray_scripts.sh TARNWICK
set -u
engine=$(realpath "$1")
. "$(dirname "$0")/script_checks.sh" tw-tray
command -v xdotool >/dev/null || { echo "xdotool is missing (install xdotool)"; exit 2; }
[ -n "${TW_TRAY_PID:-}" ] || { echo "no tray: run under with_x.sh --tray"; exit 2; }
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/.." && pwd)/boxes/lsan_qt.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
unset DBUS_SESSION_BUS_ADDRESS  # the icons go to the XEmbed tray, not to a StatusNotifier host
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

expect() {  # expect NAME LINE...
  local name=$1; shift
  for line in "$@"; do
    grep -qxF -- "$line" "$work/$name.out"; check "$name: $line" $? "not in output: $(cat "$work/$name.out" "$work/$name.err")"
  done
}
tray_window() { xdotool search --class '^Trayer$' 2>/dev/null | head -n1; }
# The engine's windows in the tray, by their class (the tests show no other windows of the engine).
icons_in_tray() { xwininfo -root -tree 2>/dev/null | grep -ci '("tarnwick"'; }
wait_icons() {  # wait_icons N: until the tray holds N of the engine's icons (up to 15 s)
  for _ in $(seq 1 150); do
    [ "$(icons_in_tray)" -eq "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
icon_window() { xdotool search --class '^tarnwick$' 2>/dev/null | while read -r w; do
  xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$w"; done | head -n1; }

# A 16x16 icon file (one 32-bit image) and a PNG-less picture for ModTrayIcon.
/usr/bin/python3 - "$work" <<'PY'
import struct, sys
def ico(path, rgb):
    w = h = 16
    pixels = bytes([rgb[2], rgb[1], rgb[0], 255]) * (w * h)
    mask = bytes(4 * h)
    header = struct.pack('<IiiHHIIiiII', 40, w, 2 * h, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    data = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', w, h, 0, 0, 1, 32, len(image), 22) + image
    open(path, 'wb').write(data)
ico(sys.argv[1] + '/red.ico', (200, 30, 30))
ico(sys.argv[1] + '/blue.ico', (30, 30, 200))
PY

# 1. An icon in the tray; hidden, shown again with another picture and hint, removed; the
# script's flag file steps it along.
cat > "$work/icons.scp" <<'SCP'
AddTrayIcon>red.ico,Main,First hint
SOWriteLn>added
Label>wait1
Wait>0.1
IfFileExists>step1,,wait1
ModTrayIcon>main,,,0
SOWriteLn>hidden
Label>wait2
Wait>0.1
IfFileExists>step2,,wait2
ModTrayIcon>MAIN,Second hint,blue.ico,true
SOWriteLn>shown
Label>wait3
Wait>0.1
IfFileExists>step3,,wait3
DelTrayIcon>Main
SOWriteLn>deleted
Label>wait4
Wait>0.1
IfFileExists>step4,,wait4
SCP
start_script icons -NOSYSTRAY
wait_icons 1; check "icon: embedded in the tray" $? "$(xwininfo -root -tree | grep -i -e tray -e tarnwick)"
touch "$work/step1"
wait_icons 0; check "icon: hidden by ModTrayIcon" $? "still $(icons_in_tray) icons"
touch "$work/step2"
wait_icons 1; check "icon: shown again by ModTrayIcon" $? "$(icons_in_tray) icons"
touch "$work/step3"
wait_icons 0; check "icon: removed by DelTrayIcon" $? "still $(icons_in_tray) icons"
touch "$work/step4"
finish_script
expect icons added hidden shown deleted

# 2. A click on the icon runs the bound subroutines with the event's arguments.
cat > "$work/click.scp" <<'SCP'
AddTrayIcon>red.ico,Clicky,Click me
AddTrayHandler>Clicky,OnMouseDown,Down
AddTrayHandler>clicky,OnClick,Clicked(first,%second%)
Let>second=two
Let>done=0
Repeat>done
  Wait>0.1
Until>done=1
SOWriteLn>loop ended
SRT>Down
  SOWriteLn>down button=%Down_Button% shift=%Down_Shift%
END>Down
SRT>Clicked
  SOWriteLn>clicked %Clicked_var_1% %Clicked_var_2%
  Let>done=1
END>Clicked
SCP
start_script click -NOSYSTRAY
wait_icons 1
sleep 0.5
w=$(icon_window)
eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
xdotool mousemove "$((X + WIDTH / 2))" "$((Y + HEIGHT / 2))" click 1
finish_script
grep -q '^down button=0 shift=0' "$work/click.out"; check "click: OnMouseDown with its button" $? "$(cat "$work/click.out" "$work/click.err")"
expect click "clicked first two" "loop ended"

# 3. A pop-up menu: two steps down and Enter choose the second item; Esc dismisses it.
cat > "$work/menu.scp" <<'SCP'
PopupMenu>200,200,Open;Save;Exit,choice
SOWriteLn>choice=%choice%
PopupMenu>200,200,"One, with a comma;Two",again
SOWriteLn>again=%again%
SCP
start_script menu -NOSYSTRAY
menu_up() {
  for _ in $(seq 1 100); do
    xwininfo -root -tree 2>/dev/null | grep -q '"PopupMenu"\|("tarnwick".*+200+200' && return 0
    xdotool search --onlyvisible --class '^tarnwick$' >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
menu_up; sleep 0.5
xdotool key Down Down Return
sleep 0.5; menu_up; sleep 0.5
xdotool key Escape
finish_script
expect menu "choice=1" "again=-1"

# The icon's picture: the colours its middle shows over some seconds (one "R,G,B" per line).
colours_seen() {  # colours_seen SECONDS
  local w
  w=$(icon_window) || return 1
  eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
  /usr/bin/python3 - "$((X + WIDTH / 2))" "$((Y + HEIGHT / 2))" "$1" <<'PY'
import sys, time
from PIL import ImageGrab
x, y, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
seen = set()
end = time.time() + seconds
while time.time() < end:
    seen.add(ImageGrab.grab(bbox=(x, y, x + 1, y + 1), xdisplay="").getpixel((0, 0))[:3])
    time.sleep(0.1)
for c in sorted(seen):
    print("%d,%d,%d" % c)
PY
}

# A packaged script shows its packaged icon, alternating with the engine's second picture;
# its options may say -NOSYSTRAY.
printf 'Wait>4\n' > "$work/packaged.scp"
ln -s "$(dirname "$engine")/libtarnwick_qt.so" "$work/"  # the windows' library beside the engine
(cd "$work" && "$engine" -COMPILE packaged.scp ./with_icon -QUIET -OPTS:/X=1 -ICON:red.ico &&
  "$engine" -COMPILE packaged.scp ./without_icon -QUIET -OPTS:-NOSYSTRAY) > "$work/compile.out" 2>&1
(cd "$work" && exec ./with_icon > /dev/null 2>&1) &
script_pid=$!; pids+=("$script_pid")
wait_icons 1; check "packaged: its icon shown" $? "$(icons_in_tray) icons"
colours_seen 2.5 > "$work/packaged.colours"
grep -qx '200,30,30' "$work/packaged.colours"; check "packaged: the packaged picture" $? "$(cat "$work/packaged.colours")"
[ "$(wc -l < "$work/packaged.colours")" -ge 2 ]; check "packaged: the icon is animated" $? "$(cat "$work/packaged.colours")"
finish_script
(cd "$work" && exec ./without_icon > /dev/null 2>&1) &
script_pid=$!; pids+=("$script_pid")
sleep 2.5
[ "$(icons_in_tray)" -eq 0 ]; check "packaged: -NOSYSTRAY in its options" $? "$(icons_in_tray) icons"
finish_script

# The engine's own icon shows a second into a run (the other runs here say -NOSYSTRAY: the
# counts of icons above would be off otherwise); ChangeIcon replaces its first frame.
printf 'ICO>blue.ico,0\nWait>4\nSOWriteLn>ended\n' > "$work/change.scp"
start_script change
wait_icons 1; check "own icon: shown while the script runs" $? "$(icons_in_tray) icons"
colours_seen 2.5 > "$work/change.colours"
grep -qx '30,30,200' "$work/change.colours"; check "ChangeIcon: the new picture" $? "$(cat "$work/change.colours")"
finish_script
expect change ended

# 4. Without a tray the commands succeed without icons and say so once.
kill "$TW_TRAY_PID"
for _ in $(seq 1 50); do kill -0 "$TW_TRAY_PID" 2>/dev/null || break; sleep 0.1; done
cat > "$work/notray.scp" <<'SCP'
AddTrayIcon>red.ico,A,hint
AddTrayIcon>red.ico,B,hint
ModTrayIcon>A,other,,0
AddTrayHandler>B,OnClick,Never
DelTrayIcon>A
SOWriteLn>errors=%LAST_ERROR%
SRT>Never
END>Never
SCP
start_script notray -NOSYSTRAY
finish_script
expect notray "errors=%LAST_ERROR%"
[ "$(grep -c 'tray icons are not shown' "$work/notray.err")" -eq 1 ]
check "no tray: said once" $? "$(cat "$work/notray.err")"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
