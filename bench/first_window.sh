#!/usr/bin/env bash
# How soon the engine's first window and first tray icon appear on a display (a private Xvfb +
# openbox + trayer), against the start-up of an empty script on the same display. Best of 5 runs
# each; targets: the first box within 150 ms of its line.
#  - box: the script's own clock (Timer) from the line before Message> to the line after
#    WaitWindowOpen> has seen the window mapped by the window manager;
#  - tray icon: from the engine's start to the tray holding the icon of AddTrayIcon, its first
#    line (polled with xwininfo every 10 ms, so up to ~15 ms late);
#  - the engine's own icon: the same for a script that only waits (it appears after a second).
#
#   bench/first_window.sh [ENGINE]   ENGINE defaults to build-release/tarnwick
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
engine=$(realpath "${1:-$here/../build-release/tarnwick}")
for tool in bc xdotool trayer xwininfo; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export BENCH_DIR="$work" engine
cat > "$work/measure.sh" <<'INNER'
set -u
work=$BENCH_DIR
source "$(dirname "$0")/timing.sh"
unset DBUS_SESSION_BUS_ADDRESS
cat > "$work/box.scp" <<'SCP'
Timer>t0
Message>First box
WaitWindowOpen>Tarnwick Message
Timer>t1
Let>d={%t1%-%t0%}
SOWriteLn>%d%
SCP
best_box=""
for _ in 1 2 3 4 5; do
  ms=$("$engine" run "$work/box.scp" -NOSYSTRAY 2>/dev/null | tail -n1)
  if [ -z "$best_box" ] || [ "$ms" -lt "$best_box" ]; then best_box=$ms; fi
done
icons() { xwininfo -root -tree 2>/dev/null | grep -ci '("tarnwick"'; }
# until_icon SCRIPT: seconds from the engine's start to its icon in the tray; the engine is ended.
until_icon() {
  local s e pid
  s=$(date +%s.%N)
  "$engine" run "$1" >/dev/null 2>&1 &
  pid=$!
  until [ "$(icons)" -ge 1 ]; do sleep 0.01; done
  e=$(date +%s.%N)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  until [ "$(icons)" -eq 0 ]; do sleep 0.01; done
  echo "$e - $s" | bc -l
}
printf 'AddTrayIcon>none.ico,A,hint\nWait>30\n' > "$work/tray.scp"
printf 'Wait>30\n' > "$work/own.scp"
best_tray=""; best_own=""
for _ in 1 2 3 4 5; do
  t=$(until_icon "$work/tray.scp")
  if [ -z "$best_tray" ] || [ "$(echo "$t < $best_tray" | bc -l)" = 1 ]; then best_tray=$t; fi
done
for _ in 1 2 3; do
  t=$(until_icon "$work/own.scp")
  if [ -z "$best_own" ] || [ "$(echo "$t < $best_own" | bc -l)" = 1 ]; then best_own=$t; fi
done
: > "$work/empty.scp"
empty=$(best_of 5 "$engine" run "$work/empty.scp")
printf 'first box, from its line:            %6.1f ms\n' "$best_box"
printf 'first tray icon, from the start:     %6.1f ms\n' "$(echo "$best_tray * 1000" | bc -l)"
printf "engine's own icon, from the start:   %6.1f ms\n" "$(echo "$best_own * 1000" | bc -l)"
printf 'empty script, from the start:        %6.1f ms\n' "$(echo "$empty * 1000" | bc -l)"
INNER
cp "$here/lib/timing.sh" "$work/timing.sh"
bash "$here/../tests/desktop/with_x.sh" --tray bash "$work/measure.sh"
