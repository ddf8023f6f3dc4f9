#!/usr/bin/env bash
# Clicks and typing through real window managers on a loaded machine: the engine's XTest input
# against xdotool's, into the same logging X client (tests/desktop/clients/tk_logger.py).
#
#   bench/input_soak.sh [ENGINE]    ENGINE: the engine, or a build folder holding it
#                                   (default build-release/tarnwick; xdotool alone without one)
# For each window manager (openbox, then xfwm4; both focus a window on a click), on a private X
# server beside a CPU and disk load (with_x.sh --wm WM --load): CLICKS clicks at distinct places
# in the logger's window, with CHARS characters typed between them (ASCII, Latin-1, Greek, CJK
# and an emoji; all but ASCII need borrowed keycodes), once as one engine script (MouseMove,
# LClick, Send) and once as one xdotool script (a line per move and click, a line per text).
# The logger's record is compared with what was asked: presses not where asked, drags (a
# release away from its press), lost and added clicks, events out of order (a release before
# its press, a character before the click it follows or after a later one), lost and added
# characters. Printed side by side per manager and tool. About eight minutes on two cores.
#
# Settings (environment): CLICKS (default 1000), CHARS (10000), WMS ("openbox xfwm4"), LOAD
# (1; 0 runs without the load), LOGGER (tk; qt for the Qt 6 logger, which reads the pointer
# through XInput 2), KEEP (a folder to keep the scripts and logs in).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3
lib=$here/lib/input_soak.py
logger=$here/../tests/desktop/clients/${LOGGER:-tk}_logger.py
engine=${1:-$here/../build-release/tarnwick}
[ -d "$engine" ] && engine=$engine/tarnwick
CLICKS=${CLICKS:-1000}
CHARS=${CHARS:-10000}

if [ -z "${TW_SOAK_IN_X:-}" ]; then
  command -v xdotool >/dev/null || { echo "xdotool is needed (apt-get install xdotool)" >&2; exit 1; }
  [ -f "$logger" ] || { echo "no logger $logger (LOGGER is tk or qt)" >&2; exit 1; }
  if [ -x "$engine" ]; then
    engine=$(realpath "$engine")
  else
    echo "no engine at $engine: xdotool only" >&2
    engine=none
  fi
  load=--load
  [ "${LOAD:-1}" = 0 ] && load=""
  rows=$(mktemp)
  trap 'rm -f "$rows"' EXIT
  for wm in ${WMS:-openbox xfwm4}; do
    echo "== $wm: $CLICKS clicks, $CHARS characters${load:+, under load}" >&2
    TW_SOAK_IN_X=1 "$here/../tests/desktop/with_x.sh" --wm "$wm" $load bash "$here/input_soak.sh" "$engine" >>"$rows" ||
      echo "the run under $wm failed" >&2
  done
  "$py" "$lib" table "$rows"
  exit 0
fi

# On the private X server: one window manager, each tool in turn.
work=$(mktemp -d)
logger_pid=""
trap '[ -n "$logger_pid" ] && kill "$logger_pid" 2>/dev/null; rm -rf "$work"' EXIT

start_logger() {
  : >"$work/log"
  "$py" "$logger" "$work/log" --title SoakLog 2>>"$work/logger.err" &
  logger_pid=$!
  for _ in $(seq 400); do
    if grep -q '^ready' "$work/log"; then
      # The clicks were planned for the window's first place.
      [ -z "${first_ready:-}" ] && first_ready=$(grep '^ready' "$work/log")
      [ "$(grep '^ready' "$work/log")" = "$first_ready" ] ||
        echo "the logger's window moved: $first_ready, now $(grep '^ready' "$work/log")" >&2
      return
    fi
    kill -0 "$logger_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "the logger did not start" >&2; cat "$work/logger.err" >&2; exit 1
}
# The client may still be reading events when the tool ends: wait until its log stands still.
stop_logger() {
  local size="" same=0
  for _ in $(seq 600); do
    local now; now=$(stat -c %s "$work/log")
    if [ "$now" = "$size" ]; then same=$((same + 1)); [ $same -ge 10 ] && break; else same=0; fi
    size=$now
    sleep 0.1
  done
  kill "$logger_pid"; wait "$logger_pid" 2>/dev/null || true; logger_pid=""
}
report() {  # report TOOL EXIT SECONDS
  printf 'row %s %s %s %s %s\n' "$TW_WM" "$1" "$2" "$3" "$("$py" "$lib" compare "$work" "$work/log")"
  if [ -n "${KEEP:-}" ]; then
    mkdir -p "$KEEP/$TW_WM"
    cp "$work/log" "$KEEP/$TW_WM/$1.log"
    for f in plan.json soak.scp soak.xdo engine.out engine.err; do
      if [ -f "$work/$f" ]; then cp "$work/$f" "$KEEP/$TW_WM/"; fi
    done
  fi
}

start_logger
read -r _ x y w h < <(grep '^ready' "$work/log")
"$py" "$lib" plan "$work" "$CLICKS" "$CHARS" "$x" "$y" "$w" "$h"

if [ "$1" != none ]; then
  s=$(date +%s.%N)
  rc=0
  (cd "$work" && timeout 600 "$1" run soak.scp >engine.out 2>engine.err) || rc=$?
  e=$(date +%s.%N)
  stop_logger
  [ "$rc" = 0 ] || { echo "the engine ended with $rc:" >&2; tail -n 20 "$work/engine.err" >&2; }
  report tarnwick "$rc" "$(echo "$e - $s" | bc -l)"
  start_logger
fi

rc=0
secs=$("$py" "$lib" xdotool "$work" 2>"$work/xdotool.err") || rc=$?
stop_logger
report xdotool "$rc" "$secs"
