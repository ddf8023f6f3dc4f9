#!/usr/bin/env bash
# ReadLn of line 100,000 of a 200,000-line file against sed -n 100000p (which reads on to the
# end) and sed -n '100000{p;q}' (which stops at the line), in one run; and ReadLn
# of every line 1..N in a script loop, for N and 2N, to show that reading lines in order costs
# the same per line however far into the file the loop has come.
#
#   bench/readln_vs_sed.sh [ENGINE] [FILE]   ENGINE defaults to build/tarnwick (use a release
#                                            build); FILE is a text file of at least 200,000
#                                            lines to use instead of the generated one
#
# Each job is timed as a whole process run, best of $RUNS (default 5). The engine's time
# includes its start; "start" is a run of a script that only prints, so "net" = time - start
# is the ReadLn alone.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
engine=${1:-$here/../build/tarnwick}
RUNS=${RUNS:-5}
LOOP=${LOOP:-20000}
if [ ! -x "$engine" ]; then
  echo "no engine at $engine (build it, or pass its path)" >&2
  exit 1
fi
command -v bc >/dev/null || { echo "bc is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "${2:-}" ]; then
  file=$2
else
  # 200,000 lines of 30 to 110 bytes, deterministic
  file="$work/lines.txt"
  awk 'BEGIN { srand(7); for (i = 1; i <= 200000; i++) {
         n = 30 + int(rand() * 80); s = sprintf("line %d:", i)
         while (length(s) < n) s = s " word" int(rand() * 1000)
         print s } }' > "$file"
  # The engine does not remember line positions of a file modified a moment ago (its time
  # stamp may not move on the next write); a data file is older than that.
  touch -d '1 hour ago' "$file"
fi

cat > "$work/start.scp" <<EOF
SOWriteLn>ready
EOF
cat > "$work/readln.scp" <<EOF
ReadLn>$file,100000,line
SOWriteLn>%line%
EOF
# lines 1..N in order; prints the last one read
loop_script() {
  cat > "$work/loop$1.scp" <<EOF
Let>i=0
Label>top
Add>i,1
ReadLn>$file,i,line
If>i<$1,top
SOWriteLn>%line%
EOF
}
loop_script "$LOOP"
loop_script $((LOOP * 2))

source "$here/lib/timing.sh"
best() { printf '%.4f' "$(best_of "$RUNS" "$@")"; }
tw() { env -u DISPLAY "$engine" run "$work/$1.scp"; }
num() { printf '%.4f' "$(echo "$1" | bc -l)"; }
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }
check() {  # what, expected, got
  if [ "$2" != "$3" ]; then echo "MISMATCH in $1: expected [$2], engine [$3]" >&2; exit 1; fi
}

echo "file: $(wc -l < "$file") lines, $(wc -c < "$file") bytes; engine: $engine; best of $RUNS"
start=$(best tw start)
t_tw=$(best tw readln); check "line 100000" "$(sed -n 100000p "$file")" "$(cat "$work/last")"
t_sed=$(best sed -n 100000p "$file")
t_sedq=$(best sed -n '100000{p;q}' "$file")
net=$(num "$t_tw - $start")
printf '%-14s %10s %10s %10s %10s %10s %12s %10s\n' job tarnwick start net sed tw/sed "sed {p;q}" tw/sed-q
printf '%-14s %10s %10s %10s %10s %10s %12s %10s\n' "line 100,000" "$t_tw" "$start" "$net" "$t_sed" \
  "$(ratio "$t_tw" "$t_sed")" "$t_sedq" "$(ratio "$t_tw" "$t_sedq")"
echo "ReadLn alone (net) against the whole sed run: $(ratio "$net" "$t_sed"); against sed that quits: $(ratio "$net" "$t_sedq")"

echo
echo "ReadLn of lines 1..N in a loop (Add, ReadLn, If per line), engine start taken off:"
printf '%-14s %10s %14s\n' N seconds "us per line"
pers=()
for n in "$LOOP" $((LOOP * 2)); do
  t=$(best tw "loop$n"); check "loop to $n" "$(sed -n "${n}p" "$file")" "$(cat "$work/last")"
  per=$(printf '%.2f' "$(echo "($t - $start) * 1000000 / $n" | bc -l)")
  pers+=("$per")
  printf '%-14s %10s %14s\n' "$n" "$t" "$per"
done
echo "cost per line at 2N against N: $(ratio "${pers[1]}" "${pers[0]}") (1.00: linear; reading from the start for every line would give about 2)"
