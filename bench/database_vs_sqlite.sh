#!/usr/bin/env bash
# SQLite through the engine (DBExec, DBQuery over ODBC) against the sqlite3 command-line tool and
# python3's sqlite3 module, in one run.
#
#   bench/database_vs_sqlite.sh [ENGINE]      ENGINE defaults to build/tarnwick (use a release build)
#
# Jobs on $ROWS rows (default 100,000) of (id INTEGER, name TEXT, amount REAL), best of $RUNS
# runs each, every tool in a fresh process on a file of its own:
#   insert - one INSERT statement per row inside one transaction: a script loop of DBExec; the
#            sqlite3 tool reading the statements from a file; python3 executing them one by one
#   query  - every row read back: DBQuery into an array (fields by number, then by name); the
#            sqlite3 tool printing the rows; python3's fetchall() into a list
# Each side is timed as a whole run (start-up included) and must report the same row count and
# last row. The times are processor seconds (user + system) of the run with the fewest, because
# wall-clock time on a machine shared with other work says more about the other work; the
# wall-clock seconds of that run are shown too. The ratio is the other tool's processor time over
# the engine's: 1 means as fast, 0.5 half as fast (target for the query into arrays: 0.5 or
# better against python3).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
engine=${1:-$here/../build/tarnwick}
RUNS=${RUNS:-3}
ROWS=${ROWS:-100000}
if [ ! -x "$engine" ]; then
  echo "no engine at $engine (build it, or pass its path)" >&2
  exit 1
fi
command -v sqlite3 >/dev/null || { echo "sqlite3 is needed" >&2; exit 1; }
python=/usr/bin/python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# best_cpu N command...: "processor-seconds wall-seconds" of the run, of N, that took the fewest
# processor seconds; its standard output is left in $work/best.
best_cpu() {
  local n=$1 best="" line cpu
  shift
  for _ in $(seq "$n"); do
    line=$( { TIMEFORMAT='%R %U %S'; time "$@" > "$work/last" 2>/dev/null; } 2>&1 )
    read -r wall user sys <<< "$line"
    cpu=$(echo "$user + $sys" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$cpu < ${best%% *}" | bc -l)" = 1 ]; then best="$cpu $wall"; cp "$work/last" "$work/best"; fi
  done
  echo "$best"
}

create="CREATE TABLE t (id INTEGER, name TEXT, amount REAL)"
select="SELECT id, name, amount FROM t ORDER BY id"
expected="$ROWS $ROWS name $ROWS $ROWS.5"

# ---- insert ----
cat > "$work/insert.scp" <<SCP
DBConnect>Driver=SQLite3;Database=$work/engine.db,db
Let>sql=$create
DBExec>db,sql,r
DBExec>db,BEGIN,r
Let>k=0
Label>top
Add>k,1
Let>sql=INSERT INTO t VALUES (%k%, 'name %k%', %k%.5)
DBExec>db,sql,r
If>k=$ROWS,done
Goto>top
Label>done
DBExec>db,COMMIT,r
DBQuery>db,SELECT COUNT(*) FROM t,c,n,nf
SOWriteLn>%c_1_1%
SCP
{
  echo "$create;"
  echo "BEGIN;"
  for ((k = 1; k <= ROWS; k++)); do echo "INSERT INTO t VALUES ($k, 'name $k', $k.5);"; done
  echo "COMMIT;"
  echo "SELECT COUNT(*) FROM t;"
} > "$work/insert.sql"
cat > "$work/insert.py" <<PY
import sqlite3, sys
con = sqlite3.connect(sys.argv[1], isolation_level=None)
cur = con.cursor()
cur.execute("$create")
cur.execute("BEGIN")
for k in range(1, $ROWS + 1):
    cur.execute(f"INSERT INTO t VALUES ({k}, 'name {k}', {k}.5)")
cur.execute("COMMIT")
print(cur.execute("SELECT COUNT(*) FROM t").fetchone()[0])
PY
fresh() { rm -f "$work/$1"; }
engine_insert() { fresh engine.db; "$engine" run "$work/insert.scp"; }
cli_insert() { fresh cli.db; sqlite3 "$work/cli.db" < "$work/insert.sql"; }
python_insert() { fresh python.db; "$python" "$work/insert.py" "$work/python.db"; }
i_engine=$(best_cpu "$RUNS" engine_insert)
[ "$(cat "$work/best")" = "$ROWS" ] || { echo "the engine inserted: $(cat "$work/best")" >&2; exit 1; }
i_cli=$(best_cpu "$RUNS" cli_insert)
[ "$(cat "$work/best")" = "$ROWS" ] || { echo "sqlite3 inserted: $(cat "$work/best")" >&2; exit 1; }
i_python=$(best_cpu "$RUNS" python_insert)
[ "$(cat "$work/best")" = "$ROWS" ] || { echo "python3 inserted: $(cat "$work/best")" >&2; exit 1; }

# ---- query ----
cat > "$work/query.scp" <<SCP
DBConnect>Driver=SQLite3;Database=$work/engine.db,db
Let>sql=$select
DBQuery>db,sql,r,n,nf
SOWriteLn>%n% %r_${ROWS}_1% %r_${ROWS}_2% %r_${ROWS}_3%
SCP
cat > "$work/query_names.scp" <<SCP
DBConnect>Driver=SQLite3;Database=$work/engine.db,db
Let>sql=$select
DBQuery>db,sql,r,n,nf,1
SOWriteLn>%n% %r_${ROWS}_id% %r_${ROWS}_name% %r_${ROWS}_amount%
SCP
cat > "$work/query.py" <<PY
import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
rows = con.execute("$select").fetchall()
last = rows[-1]
print(len(rows), last[0], last[1], last[2])
PY
cli_query() { sqlite3 -separator ' ' "$work/engine.db" "$select" | tail -1 | { read -r a b c d; echo "$ROWS $a $b $c $d"; }; }
q_engine=$(best_cpu "$RUNS" "$engine" run "$work/query.scp")
[ "$(cat "$work/best")" = "$expected" ] || { echo "the engine read: $(cat "$work/best")" >&2; exit 1; }
q_names=$(best_cpu "$RUNS" "$engine" run "$work/query_names.scp")
[ "$(cat "$work/best")" = "$expected" ] || { echo "the engine read by name: $(cat "$work/best")" >&2; exit 1; }
q_cli=$(best_cpu "$RUNS" cli_query)
[ "$(cat "$work/best")" = "$expected" ] || { echo "sqlite3 read: $(cat "$work/best")" >&2; exit 1; }
q_python=$(best_cpu "$RUNS" "$python" "$work/query.py" "$work/engine.db")
[ "$(cat "$work/best")" = "$expected" ] || { echo "python3 read: $(cat "$work/best")" >&2; exit 1; }

ratio() { echo "${1%% *} / ${2%% *}" | bc -l; }
row() {  # row LABEL ENGINE SQLITE3 PYTHON, each "cpu wall"
  printf '%-34s %7.2f %6.2f %7.2f %6.2f %7.2f %6.2f %7.2f %7.2f\n' "$1" ${2%% *} ${2##* } ${3%% *} ${3##* } \
    ${4%% *} ${4##* } "$(ratio "$3" "$2")" "$(ratio "$4" "$2")"
}
printf '%-34s %14s %14s %14s %7s %7s\n' "" "engine" "sqlite3" "python3" "ratio" "ratio"
printf '%-34s %7s %6s %7s %6s %7s %6s %7s %7s\n' job "cpu s" "wall" "cpu s" "wall" "cpu s" "wall" "sqlite3" "python3"
row "insert $ROWS rows, one transaction" "$i_engine" "$i_cli" "$i_python"
row "query $ROWS rows into an array" "$q_engine" "$q_cli" "$q_python"
row "the same by field name" "$q_names" "$q_cli" "$q_python"
