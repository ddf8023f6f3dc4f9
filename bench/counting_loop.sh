#!/usr/bin/env bash
# The counting loop (Let, Add, If, Goto) for ROUNDS rounds in the engine, python3 and bash, in
# one run: lines (statements) per second and the ratios. Also the wall time of an empty script.
set -euo pipefail
engine=${1:-build-release/tarnwick}
rounds=${ROUNDS:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/loop.scp" <<SCP
Let>i=0
Let>s=0
Label>top
Add>i,1
Let>s=s+i
If>i=$rounds,done
Goto>top
Label>done
SOWriteLn>%s%
SCP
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

now() { date +%s.%N; }
measure() {  # prints seconds
  local t0 t1
  t0=$(now); "$@" > "$work/out" ; t1=$(now)
  echo "$t1 - $t0" | bc -l
}

expected=$(python3 -c "print($rounds*($rounds+1)//2)")
t_engine=$(measure "$engine" run "$work/loop.scp")
[ "$(tr -d '\r' < "$work/out")" = "$expected" ] || { echo "engine gave $(cat "$work/out"), expected $expected"; exit 1; }
t_python=$(measure python3 "$work/loop.py")
t_bash=$(measure bash "$work/loop.sh")

# Lines the engine runs per round: Label, Add, Let, If, Goto. Statements python runs per round:
# the loop test, two assignments, the if. bash: the loop test, two assignments, the test.
engine_lps=$(echo "5 * $rounds / $t_engine" | bc -l)
python_sps=$(echo "4 * $rounds / $t_python" | bc -l)
bash_sps=$(echo "4 * $rounds / $t_bash" | bc -l)
printf 'counting loop, %d rounds\n' "$rounds"
printf '  tarnwick %8.3f s  %12.0f lines/s\n' "$t_engine" "$engine_lps"
printf '  python3  %8.3f s  %12.0f statements/s\n' "$t_python" "$python_sps"
printf '  bash     %8.3f s  %12.0f statements/s\n' "$t_bash" "$bash_sps"
printf '  ratio tarnwick/python3 (lines per second over statements per second): %.2f\n' "$(echo "$engine_lps / $python_sps" | bc -l)"
printf '  ratio tarnwick/bash: %.2f\n' "$(echo "$engine_lps / $bash_sps" | bc -l)"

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
t_far=$(measure "$engine" run "$work/far.scp")
[ "$(tr -d '\r' < "$work/out")" = "10000" ] || { echo "jump script gave $(cat "$work/out")"; exit 1; }
printf 'jumps in a 10,000-line script: 10,000 calls + 10,000 conditional jumps in %.3f s (%.0f per second)\n' \
  "$t_far" "$(echo "20000 / $t_far" | bc -l)"

best=999
for _ in 1 2 3 4 5; do
  t=$(measure "$engine" run "$work/empty.scp")
  best=$(echo "if ($t < $best) $t else $best" | bc -l)
done
t_py_empty=$(measure python3 -c pass)
printf 'empty script: tarnwick run %.1f ms (best of 5), python3 -c pass %.1f ms\n' \
  "$(echo "$best * 1000" | bc -l)" "$(echo "$t_py_empty * 1000" | bc -l)"
