#!/usr/bin/env bash
# The counting loop (Let, Add, If, Goto) for ROUNDS rounds in the engine, python3 and bash, in
# one run: lines (statements) per second and the ratios, whole runs and loop only. Also, when
# valgrind is installed, the engine's instructions per round (callgrind), and, with a C
# compiler, its heap calls per round (malloc_count.c preloaded); and the wall time of an empty
# script.
#
# Instructions per round of this loop (callgrind, release build): 11,717 before lines were kept
# compiled with their lookups (commit fccd0f2), about 3,700 after.
set -euo pipefail
engine=${1:-build-release/tarnwick}
rounds=${ROUNDS:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# loop.scp ROUNDS: the engine's loop.
engine_loop() {
  cat <<SCP
Let>i=0
Let>s=0
Label>top
Add>i,1
Let>s=s+i
If>i=$1,done
Goto>top
Label>done
SOWriteLn>%s%
SCP
}
engine_loop "$rounds" > "$work/loop.scp"
cat > "$work/loop.py" <<PY
i = 0
s = 0
while True:
    i += 1
    s = s + i
    if i == $rounds:
        break
print(s)
PY
cat > "$work/loop.sh" <<SH
i=0
s=0
while true; do
  i=\$((i + 1))
  s=\$((s + i))
  if [ \$i -eq $rounds ]; then break; fi
done
echo \$s
SH
: > "$work/empty.scp"

source "$(dirname "$0")/lib/timing.sh"

# The interpreter itself, not a version manager's shim in front of it (which can add a third of
# a second to every start).
python=$(python3 -c 'import sys; print(sys.executable)')
expected=$(python3 -c "print($rounds*($rounds+1)//2)")
"$engine" run "$work/loop.scp" > "$work/last"
[ "$(tr -d '\r' < "$work/last")" = "$expected" ] || { echo "engine gave $(cat "$work/last"), expected $expected"; exit 1; }

# Each tool's start-up (an empty program) and the loop, best of several runs on a noisy machine.
s_engine=$(best_of 5 "$engine" run "$work/empty.scp")
s_python=$(best_of 5 "$python" -c pass)
s_bash=$(best_of 5 bash -c :)
t_engine=$(best_of 3 "$engine" run "$work/loop.scp")
t_python=$(best_of 3 "$python" "$work/loop.py")
t_bash=$(best_of 3 bash "$work/loop.sh")

# Lines the engine runs per round: Add, Let, If, Goto (the jump lands after the label, so the
# label line does not run again). Statements python runs per round: the loop test, two
# assignments, the if. bash: the loop test, two assignments, the test.
rate() { echo "$1 * $rounds / $2" | bc -l; }
net() { echo "$1 - $2" | bc -l; }
engine_lps=$(rate 4 "$t_engine"); python_sps=$(rate 4 "$t_python"); bash_sps=$(rate 4 "$t_bash")
engine_net=$(rate 4 "$(net "$t_engine" "$s_engine")")
python_net=$(rate 4 "$(net "$t_python" "$s_python")")
bash_net=$(rate 4 "$(net "$t_bash" "$s_bash")")
printf 'counting loop, %d rounds (best of 3; "loop only" subtracts the best empty start-up)\n' "$rounds"
printf '  %-9s %8s %14s %14s %10s\n' "" "run" "per second" "loop only" "start-up"
printf '  tarnwick  %7.3fs %14.0f %14.0f %8.1fms  lines\n' "$t_engine" "$engine_lps" "$engine_net" "$(echo "$s_engine*1000" | bc -l)"
printf '  python3   %7.3fs %14.0f %14.0f %8.1fms  statements\n' "$t_python" "$python_sps" "$python_net" "$(echo "$s_python*1000" | bc -l)"
printf '  bash      %7.3fs %14.0f %14.0f %8.1fms  statements\n' "$t_bash" "$bash_sps" "$bash_net" "$(echo "$s_bash*1000" | bc -l)"
printf '  ratio tarnwick/python3: %.2f whole runs, %.2f loop only\n' \
  "$(echo "$engine_lps / $python_sps" | bc -l)" "$(echo "$engine_net / $python_net" | bc -l)"
printf '  ratio tarnwick/bash: %.2f whole runs, %.2f loop only\n' \
  "$(echo "$engine_lps / $bash_sps" | bc -l)" "$(echo "$engine_net / $bash_net" | bc -l)"

# The same in processor time (user and system), which waiting for a busy machine's processors
# does not inflate; the engine also yields the processor every 1,024 lines.
cpu_of() {
  local TIMEFORMAT='%U %S'
  { time "$@" > /dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
}
best_cpu() {
  local n=$1 b="" t
  shift
  for _ in $(seq "$n"); do
    t=$(cpu_of "$@")
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc -l)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}
c_engine=$(net "$(best_cpu 3 "$engine" run "$work/loop.scp")" "$(best_cpu 5 "$engine" run "$work/empty.scp")")
c_python=$(net "$(best_cpu 3 "$python" "$work/loop.py")" "$(best_cpu 5 "$python" -c pass)")
printf '  processor time, loop only: tarnwick %.3fs, python3 %.3fs; ratio %.2f\n' "$c_engine" "$c_python" \
  "$(echo "$c_python / $c_engine" | bc -l)"

# Instructions and heap calls per round: the difference between 40,000 and 20,000 rounds, so
# that start-up and the end of the run cancel out.
engine_loop 20000 > "$work/short.scp"
engine_loop 40000 > "$work/long.scp"
if command -v valgrind > /dev/null; then
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$engine" run "$1" 2>&1 >/dev/null |
      sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
  }
  i_short=$(instructions "$work/short.scp")
  i_long=$(instructions "$work/long.scp")
  printf '  instructions per round (callgrind): %d (11,717 before the kept line forms)\n' \
    "$(( (i_long - i_short) / 20000 ))"
fi
if command -v cc > /dev/null && cc -O2 -shared -fPIC -o "$work/malloc_count.so" "$(dirname "$0")/malloc_count.c"; then
  heap_calls() {
    MALLOC_COUNT_FILE="$work/calls" LD_PRELOAD="$work/malloc_count.so" "$engine" run "$1" > /dev/null
    cat "$work/calls"
  }
  m_short=$(heap_calls "$work/short.scp")
  m_long=$(heap_calls "$work/long.scp")
  printf '  heap allocations per round: %s (2 before the kept line forms)\n' \
    "$(echo "($m_long - $m_short) / 20000" | bc -l | sed 's/^\./0./; s/\.0*$//')"
fi

# Jumps and calls in a 10,000-line script: the label and the subroutine sit at its end.
{
  echo "Let>n=0"
  echo "Label>again"
  echo "GoSub>Far"
  echo "If>n<10000,again"
  echo "Goto>finish"
  for k in $(seq 1 10000); do echo "Label>filler$k"; done
  echo "SRT>Far"
  echo "Let>n=n+1"
  echo "END>Far"
  echo "Label>finish"
  echo "SOWriteLn>%n%"
} > "$work/far.scp"
t_far=$(seconds_of "$engine" run "$work/far.scp")
[ "$(tr -d '\r' < "$work/last")" = "10000" ] || { echo "jump script gave $(cat "$work/last")"; exit 1; }
printf 'jumps in a 10,000-line script: 10,000 calls + 10,000 conditional jumps in %.3f s (%.0f per second)\n' \
  "$t_far" "$(echo "20000 / $t_far" | bc -l)"

printf 'empty script: tarnwick run %.1f ms (best of 5; python3 -c pass %.1f ms, bash -c : %.1f ms)\n' \
  "$(echo "$s_engine * 1000" | bc -l)" "$(echo "$s_python * 1000" | bc -l)" "$(echo "$s_bash * 1000" | bc -l)"
