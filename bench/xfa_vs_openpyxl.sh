#!/usr/bin/env bash
# XLSheetToArray against python3-openpyxl, both reading the same 50,000-cell xlsx (5,000 rows of
# 10 columns, numbers and shared texts), in one run.
#
#   bench/xfa_vs_openpyxl.sh [ENGINE]      ENGINE defaults to build/tarnwick (use a release build)
#
# Each side is one process start that reads the sheet into memory and prints its last cell:
# `tarnwick run` of one XLSheetToArray line against /usr/bin/python3 loading the workbook with
# openpyxl (read-only mode, its fastest) and collecting every value. Best of $RUNS runs each.
# The ratio is openpyxl's time over the engine's: above 1 the engine is faster (target 5).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
engine=${1:-$here/../build/tarnwick}
RUNS=${RUNS:-5}
if [ ! -x "$engine" ]; then
  echo "no engine at $engine (build it, or pass its path)" >&2
  exit 1
fi
/usr/bin/python3 -c "import openpyxl" 2>/dev/null || { echo "python3-openpyxl is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/lib/timing.sh"
/usr/bin/python3 "$here/../tests/spreadsheet/make_workbooks.py" "$work"

printf '%s\n' "XLSheetToArray>$work/big.xlsx,Data,cells" "SOWriteLn>%cells_5000_10%" > "$work/read.scp"
cat > "$work/read.py" <<PY
import openpyxl
book = openpyxl.load_workbook("$work/big.xlsx", read_only=True)
rows = [[c for c in row] for row in book["Data"].iter_rows(values_only=True)]
print(rows[4999][9])
PY

t_engine=$(best_of "$RUNS" "$engine" run "$work/read.scp")
[ "$(cat "$work/best")" = "text 4999-9" ] || { echo "the engine read: $(cat "$work/best")" >&2; exit 1; }
t_python=$(best_of "$RUNS" /usr/bin/python3 "$work/read.py")
[ "$(cat "$work/best")" = "text 4999-9" ] || { echo "openpyxl read: $(cat "$work/best")" >&2; exit 1; }
echo "SOWriteLn>x" > "$work/empty.scp"
t_start=$(best_of "$RUNS" "$engine" run "$work/empty.scp")

printf '%-40s %10s %10s %8s\n' job "engine s" "openpyxl s" ratio
printf '%-40s %10.3f %10.3f %8.2f\n' "50,000-cell xlsx sheet into memory" "$t_engine" "$t_python" "$(echo "$t_python / $t_engine" | bc -l)"
# For reading the line above: the engine's start and end with no work at all.
printf '%-40s %10.3f\n' "(engine start, one line, end)" "$t_start"
