#!/usr/bin/env bash
# The X11 windows part against xdotool, in one run on a private X server (Xvfb + openbox):
#
#   bench/windows_vs_xdotool.sh [ENGINE]   ENGINE defaults to build-release/tarnwick; the bench
#                                          program is bench/windows_bench beside it
#
#   search  - 200 windows; the title search a window command makes (the window list, then the
#             first equal title) against `xdotool search --name` for the same title (best of
#             5 process runs; the engine's search runs inside a running engine, as in a script,
#             and once cold on a fresh connection with an empty cache)
#   latency - from a window's map request to a wait (WaitForEvents + search) noticing it
#             (target: 5 ms or less)
#   idle    - CPU used by a process blocked waiting for window events for $IDLE seconds with
#             nothing happening (target: below 1%)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
engine=${1:-$here/../build-release/tarnwick}
bench=$(dirname "$engine")/bench/windows_bench
IDLE=${IDLE:-10}
[ -x "$bench" ] || { echo "no bench program at $bench (ninja windows_bench)" >&2; exit 1; }
command -v bc >/dev/null || { echo "bc is needed" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is needed (Debian package xdotool)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash "$here/../tests/desktop/with_x.sh" bash -c \
  "'$bench' search 200 && '$bench' latency 20 && '$bench' idle $IDLE" > "$work/out"
get() { awk -v k="$1" '$1 == k { print $2 }' "$work/out" | tail -1; }
warm=$(get warm_search_s); cold=$(get cold_search_s); xd=$(get xdotool_s)
[ "$(get found)" = 1 ] || { echo "MISMATCH: a search did not find its window" >&2; exit 1; }
printf 'search over %s windows: engine %.1f us per search (cold, new connection: %.2f ms); xdotool search --name %.2f ms\n' \
  "$(get windows)" "$(echo "$warm * 1000000" | bc -l)" "$(echo "$cold * 1000" | bc -l)" "$(echo "$xd * 1000" | bc -l)"
printf '  ratio xdotool/engine: %.0fx warm, %.1fx cold\n' "$(echo "$xd / $warm" | bc -l)" "$(echo "$xd / $cold" | bc -l)"
printf 'map-to-notice latency over %s windows opened: median %s us, max %s us (target 5000)\n' \
  "$(get rounds)" "$(get median_us)" "$(get max_us)"
printf 'waiting %s s for window events: %s s CPU, %s%% (target below 1%%)\n' "$(get wall_s)" "$(get cpu_s)" "$(get cpu_percent)"
