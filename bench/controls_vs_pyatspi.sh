#!/usr/bin/env bash
# Reading every control text of a window with 500 controls (a GTK 3 form of 250 labelled
# entries, zenity --forms): GetWindowText against the same walk in python3 with pyatspi (every
# descendant's name, and the text of those with a text interface), in one run on a private X
# server with a session bus and its accessibility bus. Target: the engine 3x faster.
#
#   bench/controls_vs_pyatspi.sh [ENGINE]   ENGINE defaults to build-release/tarnwick
#
# Both are measured as whole processes (what a person runs: start, connect, walk, print) and as
# the walk alone (the engine's log times the GetWindowText line; python times its walk), best of
# $ROUNDS (default 5).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
engine=$(cd "$(dirname "${1:-$here/../build-release/tarnwick}")" && pwd)/$(basename "${1:-tarnwick}")
ROUNDS=${ROUNDS:-5}
for tool in zenity dbus-run-session bc; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/install-deps.sh)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "python3-pyatspi is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/walk.py" <<'PY'
import sys, time
import pyatspi
t0 = time.perf_counter()
desktop = pyatspi.Registry.getDesktop(0)
frame = None
for app in desktop:
    if app is None:
        continue
    for f in app:
        if f is not None and f.name == sys.argv[1]:
            frame = f
texts = []
def walk(o):
    for c in o:
        if c is None:
            continue
        text = c.name
        if not text and "Text" in c.get_interfaces():
            text = c.queryText().getText(0, -1)
        if text:
            texts.append(text)
        walk(c)
walk(frame)
print("\r\n".join(texts))
print("walk_s %.6f" % (time.perf_counter() - t0), file=sys.stderr)
PY
printf 'GetWindowText>Bench form,texts\nSOWriteLn>%%texts%%\n' > "$work/gwt.scp"

cat > "$work/inner.sh" <<'INNER'
set -euo pipefail
work=$1 engine=$2 rounds=$3
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
args=()
for i in $(seq 1 250); do args+=(--add-entry="Field $i"); done
zenity --forms --title="Bench form" --text="Bench" "${args[@]}" >/dev/null 2>&1 &
zenity_pid=$!
trap 'kill $zenity_pid 2>/dev/null; wait $zenity_pid 2>/dev/null || true' EXIT
for _ in $(seq 1 200); do xprop -root _NET_CLIENT_LIST | grep -q 0x && break; sleep 0.05; done
sleep 1
now() { date +%s.%N; }
for r in $(seq 1 "$rounds"); do
  t0=$(now); "$engine" run "$work/gwt.scp" /LOGFILE="$work/gwt.log" > "$work/engine.out"; t1=$(now)
  echo "engine_process_s $(echo "$t1 - $t0" | bc -l)"
  awk '/START: GetWindowText/ { s = $2 } /END: GetWindowText/ { e = $2 } END {
    split(s, a, ":"); split(e, b, ":"); printf "engine_walk_s %.6f\n", (b[3] - a[3]) + (b[4] - a[4]) / 1000 }' "$work/gwt.log"
  rm -f "$work/gwt.log"
  t0=$(now); /usr/bin/python3 "$work/walk.py" "Bench form" > "$work/python.out" 2> "$work/python.err"; t1=$(now)
  echo "python_process_s $(echo "$t1 - $t0" | bc -l)"
  awk '$1 == "walk_s" { print "python_walk_s", $2 }' "$work/python.err"
done
echo "texts $(tr -d '\r' < "$work/engine.out" | wc -l)"
cmp -s <(tr -d '\r' < "$work/engine.out") <(tr -d '\r' < "$work/python.out") && echo "same 1" || echo "same 0"
INNER
bash "$here/../tests/desktop/with_x.sh" dbus-run-session -- bash "$work/inner.sh" "$work" "$engine" "$ROUNDS" \
  > "$work/out" 2> "$work/err" || { cat "$work/out" "$work/err" >&2; exit 1; }
best() { awk -v k="$1" '$1 == k { if (m == "" || $2 < m) m = $2 } END { print m }' "$work/out"; }
[ "$(best same)" = 1 ] || { echo "MISMATCH: the engine and pyatspi read different texts" >&2; exit 1; }
ep=$(best engine_process_s); ew=$(best engine_walk_s); pp=$(best python_process_s); pw=$(best python_walk_s)
printf 'GetWindowText of a window with %s control texts (500 controls): engine %.0f ms (walk %.0f ms); python3 + pyatspi %.0f ms (walk %.0f ms)\n' \
  "$(awk '$1 == "texts" { print $2 }' "$work/out")" "$(echo "$ep * 1000" | bc -l)" "$(echo "$ew * 1000" | bc -l)" \
  "$(echo "$pp * 1000" | bc -l)" "$(echo "$pw * 1000" | bc -l)"
printf '  ratio pyatspi/engine: %.1fx whole process, %.1fx walk (target 3x)\n' "$(echo "$pp / $ep" | bc -l)" "$(echo "$pw / $ew" | bc -l)"
