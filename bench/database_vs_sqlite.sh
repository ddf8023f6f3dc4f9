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
# last row. The ratio is the other tool's time over the engine's: 1 means as fast, 0.5 half as
# fast (target for the query into arrays: 0.5 or better against python3).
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
. "$here/lib/timing.sh"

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
i_engine=$(best_of "$RUNS" engine_insert)
[ "$(cat "$work/best")" = "$ROWS" ] || { echo "the engine inserted: $(cat "$work/best")" >&2; exit 1; }
i_cli=$(best_of "$RUNS" cli_insert)
[ "$(cat "$work/best")" = "$ROWS" ] || { echo "sqlite3 inserted: $(cat "$work/best")" >&2; exit 1; }
i_python=$(best_of "$RUNS" python_insert)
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
q_engine=$(best_of "$RUNS" "$engine" run "$work/query.scp")
[ "$(cat "$work/best")" = "$expected" ] || { echo "the engine read: $(cat "$work/best")" >&2; exit 1; }
q_names=$(best_of "$RUNS" "$engine" run "$work/query_names.scp")
[ "$(cat "$work/best")" = "$expected" ] || { echo "the engine read by name: $(cat "$work/best")" >&2; exit 1; }
q_cli=$(best_of "$RUNS" cli_query)
[ "$(cat "$work/best")" = "$expected" ] || { echo "sqlite3 read: $(cat "$work/best")" >&2; exit 1; }
q_python=$(best_of "$RUNS" "$python" "$work/query.py" "$work/engine.db")
[ "$(cat "$work/best")" = "$expected" ] || { echo "python3 read: $(cat "$work/best")" >&2; exit 1; }

ratio() { echo "$1 / $2" | bc -l; }
printf '%-36s %9s %9s %9s %9s %9s\n' job "engine s" "sqlite3 s" "python s" "vs sqlite3" "vs python"
printf '%-36s %9.3f %9.3f %9.3f %9.2f %9.2f\n' "insert $ROWS rows, one transaction" "$i_engine" "$i_cli" "$i_python" \
  "$(ratio "$i_cli" "$i_engine")" "$(ratio "$i_python" "$i_engine")"
printf '%-36s %9.3f %9.3f %9.3f %9.2f %9.2f\n' "query $ROWS rows into an array" "$q_engine" "$q_cli" "$q_python" \
  "$(ratio "$q_cli" "$q_engine")" "$(ratio "$q_python" "$q_engine")"
printf '%-36s %9.3f %9.3f %9.3f %9.2f %9.2f\n' "the same by field name" "$q_names" "$q_cli" "$q_python" \
  "$(ratio "$q_cli" "$q_names")" "$(ratio "$q_python" "$q_names")"
