#!/usr/bin/env bash
# Typing throughput and lost characters: the engine's X11 keyboard against `xdotool type`, into
# the same X client (tests/desktop/keylog_client) on a private X server, in one run.
#
#   bench/typing_vs_xdotool.sh [ENGINE]    ENGINE: the engine in a build folder that also holds
#                                          bench_type_text and tests/keylog_client (default
#                                          build-release/tarnwick; a build folder works too)
# Two texts: ASCII (every character on the US layout) and mixed (a quarter Latin-1, Greek, CJK
# and emoji, which need borrowed keycodes). Characters per second are counted over the typing
# alone; lost characters compare what the client shows with the text.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-release}
[ -f "$build" ] && build=$(dirname "$build")
typer=$build/bench/bench_type_text
client=$build/tests/keylog_client
for f in "$typer" "$client"; do
  [ -x "$f" ] || { echo "missing $f (build the targets bench_type_text and keylog_client)" >&2; exit 1; }
done
command -v xdotool >/dev/null || { echo "xdotool is needed (apt-get install xdotool)" >&2; exit 1; }
if [ -z "${TW_BENCH_IN_X:-}" ]; then
  TW_BENCH_IN_X=1 exec "$here/../tests/desktop/with_x.sh" "$0" "$build"
fi
N=${N:-3000}
work=$(mktemp -d)
client_pid=""
trap '[ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null; rm -rf "$work"' EXIT
py=/usr/bin/python3

"$py" - "$work" "$N" <<'PY'
import random, sys
work, n = sys.argv[1], int(sys.argv[2])
rnd = random.Random(3)
ascii_ = "".join(chr(rnd.randint(0x20, 0x7e)) for _ in range(n))
special = "ÅåÄäÖöÉéÑñßÿ" "αβγδΩΣλπ" "漢字日本語" "😀🎉🚀"
mixed = "".join(rnd.choice(special) if rnd.random() < 0.25 else chr(rnd.randint(0x20, 0x7e)) for _ in range(n))
open(work + "/ascii.txt", "w", encoding="utf-8").write(ascii_)
open(work + "/mixed.txt", "w", encoding="utf-8").write(mixed)
PY

start_client() {
  : > "$work/shown"; : > "$work/events"
  "$client" "$work/shown" "$work/events" & client_pid=$!
  for _ in $(seq 200); do grep -q '^ready' "$work/events" && return; sleep 0.05; done
  echo "the client did not start" >&2; exit 1
}
stop_client() { sleep 1; kill "$client_pid"; wait "$client_pid" 2>/dev/null || true; client_pid=""; }
# lost TEXT: characters of TEXT missing from (or wrong in) what the client showed
lost() {
  "$py" - "$1" "$work/shown" <<'PY'
import difflib, sys
want = open(sys.argv[1], encoding="utf-8").read(); got = open(sys.argv[2], encoding="utf-8", errors="replace").read()
m = sum(b.size for b in difflib.SequenceMatcher(None, want, got, autojunk=False).get_matching_blocks())
print(len(want) - m, len(got) - m)
PY
}

printf '%-6s %-8s %9s %9s %6s %6s\n' text typer seconds chars/s lost added
declare -A rate
for text in ascii mixed; do
  chars=$("$py" -c 'import sys; print(len(open(sys.argv[1], encoding="utf-8").read()))' "$work/$text.txt")
  start_client
  secs=$("$typer" "$work/$text.txt")
  stop_client
  read -r l a < <(lost "$work/$text.txt")
  rate[$text-tw]=$(echo "$chars / $secs" | bc -l)
  printf '%-6s %-8s %9.3f %9.0f %6s %6s\n' $text tarnwick "$secs" "${rate[$text-tw]}" "$l" "$a"
  start_client
  s=$(date +%s.%N)
  xdotool type --delay 0 --file "$work/$text.txt"
  e=$(date +%s.%N)
  stop_client
  secs=$(echo "$e - $s" | bc -l)
  read -r l a < <(lost "$work/$text.txt")
  rate[$text-xd]=$(echo "$chars / $secs" | bc -l)
  printf '%-6s %-8s %9.3f %9.0f %6s %6s\n' $text xdotool "$secs" "${rate[$text-xd]}" "$l" "$a"
done
echo
for text in ascii mixed; do
  printf 'speed ratio tarnwick/xdotool, %s: %.2f\n' $text "$(echo "${rate[$text-tw]} / ${rate[$text-xd]}" | bc -l)"
done
