#!/usr/bin/env bash
# What nesting costs: a 20,000-round loop run at subroutine call depth 1 and at depth 20,000
# (the time of a line should not grow with the depth), and While loops nested 20,000 deep
# against the same number of loops one after the other (block scans should stay linear).
set -euo pipefail
engine=${1:-build-release/tarnwick}
rounds=${ROUNDS:-20000}
depth=${DEPTH:-20000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/lib/timing.sh"

# calls DEPTH ROUNDS: descend DEPTH calls, then run a counting loop of ROUNDS rounds.
calls() {
  cat <<SCP
Let>d=0
GoSub>down
SOWriteLn>%i% at depth %d%
SRT>down
  Add>d,1
  If>d<$1
    GoSub>down
  Else
    GoSub>work
  EndIf
END>down
SRT>work
  Let>i=0
  Label>top
  Add>i,1
  If>i<$2,top
END>work
SCP
}
calls 1 "$rounds" > "$work/d1.scp"
calls "$depth" "$rounds" > "$work/dn.scp"
calls 1 1 > "$work/d10.scp"
calls "$depth" 1 > "$work/dn0.scp"

# whiles N nested|flat: N While loops that each run once.
whiles() {
  echo "Let>count=0"
  for ((k = 1; k <= $1; ++k)); do
    echo "Let>w$k=0"
    echo "While>w$k=0"
    echo "Let>w$k=1"
    echo "Add>count,1"
    [ "$2" = flat ] && echo "EndWhile"
  done
  if [ "$2" = nested ]; then for ((k = 1; k <= $1; ++k)); do echo "EndWhile"; done; fi
  echo "SOWriteLn>%count%"
}
whiles "$depth" nested > "$work/wn.scp"
whiles "$depth" flat > "$work/wf.scp"

t1=$(best_of 3 "$engine" run "$work/d1.scp")
tn=$(best_of 3 "$engine" run "$work/dn.scp")
t10=$(best_of 3 "$engine" run "$work/d10.scp")
t0=$(best_of 3 "$engine" run "$work/dn0.scp")
# The loop alone: each run less the same run with a loop of one round.
loop1=$(echo "$t1 - $t10" | bc -l)
loopn=$(echo "$tn - $t0" | bc -l)
printf 'loop of %d rounds at call depth 1:      %.3f s\n' "$rounds" "$loop1"
printf 'loop of %d rounds at call depth %d:  %.3f s (descending alone: %.3f s)\n' "$rounds" "$depth" "$loopn" "$t0"
printf 'depth %d / depth 1: %.2f\n' "$depth" "$(echo "$loopn / $loop1" | bc -l)"
tw=$(best_of 3 "$engine" run "$work/wn.scp")
tf=$(best_of 3 "$engine" run "$work/wf.scp")
printf '%d While loops nested:      %.3f s\n' "$depth" "$tw"
printf '%d While loops in a row:    %.3f s\n' "$depth" "$tf"
printf 'nested / in a row: %.2f\n' "$(echo "$tw / $tf" | bc -l)"
