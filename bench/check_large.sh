#!/usr/bin/env bash
# `tarnwick check` of a generated 100,000-line script (subroutines, labels and jumps, If and While
# blocks, braced expressions, comments): the wall time, which should stay under a second.
set -euo pipefail
engine=${1:-build-release/tarnwick}
lines=${LINES_WANTED:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$lines" > "$work/large.scp" <<'PY'
import sys
want = int(sys.argv[1])
out = []
n = 0
while len(out) < want - 20:
    out += [
        f"// block {n}",
        f"Let>x{n}={{({n} + 1) * 2}}",
        f"If>x{n}>10",
        f"  GoSub>Sub{n},%x{n}%",
        "Else",
        f"  Goto>L{n}",
        "EndIf",
        f"While>x{n}<3",
        f"  Let>x{n}=x{n}+1",
        "EndWhile",
        f"Label>L{n}",
        f"SRT>Sub{n}",
        f"  SOWriteLn>Sub{n}_var_1",
        f"END>Sub{n}",
    ]
    n += 1
out.append("Exit>0")
print("\n".join(out))
PY
count=$(wc -l < "$work/large.scp")
start=$(date +%s.%N)
"$engine" check "$work/large.scp" > "$work/findings.txt" || true
end=$(date +%s.%N)
elapsed=$(echo "$end - $start" | bc)
echo "check of $count lines: ${elapsed} s, $(wc -l < "$work/findings.txt") findings (bound: 1 s)"
