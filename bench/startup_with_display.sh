#!/usr/bin/env bash
# Start-up of the engine on an empty script, without a display and with one (a private Xvfb +
# openbox), against the start-up of `xdotool getmouselocation`, the smallest thing a person would
# run against the same display. Best of 20 runs each, timed from the process's start to its end
# (bench/lib/best_wall.py); target: the engine under 20 ms either way.
#
#   bench/startup_with_display.sh [ENGINE]   ENGINE defaults to build-release/tarnwick
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
engine=${1:-$here/../build-release/tarnwick}
command -v bc >/dev/null || { echo "bc is needed" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is needed (Debian package xdotool)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: > "$work/empty.scp"
export BENCH_DIR="$work" engine
cat > "$work/measure.sh" <<'INNER'
work=$BENCH_DIR
best="python3 $(dirname "$0")/best_wall.py 20"
nodisplay=$(DISPLAY= $best "$engine" run "$work/empty.scp")
display=$($best "$engine" run "$work/empty.scp")
xdo=$($best xdotool getmouselocation)
printf 'engine, no display:     %6.1f ms\n' "$(echo "$nodisplay * 1000" | bc -l)"
printf 'engine, with a display: %6.1f ms\n' "$(echo "$display * 1000" | bc -l)"
printf 'xdotool getmouselocation: %4.1f ms\n' "$(echo "$xdo * 1000" | bc -l)"
printf 'ratio engine/xdotool (with a display): %.2f\n' "$(echo "$display / $xdo" | bc -l)"
INNER
cp "$here/lib/best_wall.py" "$work/best_wall.py"
bash "$here/../tests/desktop/with_x.sh" bash "$work/measure.sh"
