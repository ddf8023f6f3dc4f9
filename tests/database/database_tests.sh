#!/usr/bin/env bash
# DBConnect, DBQuery, DBExec and DBClose end to end: scripts run by `tarnwick run` against SQLite
# files through its ODBC driver and against a PostgreSQL server of our own on a free port of
# 127.0.0.1 (pg_server.sh), stopped at the end.
#   tests/database/database_tests.sh TARNWICK
set -u
engine=$(realpath "$1")
work=$(mktemp -d /tmp/tw-db.XXXXXX)
. "$(dirname "$0")/pg_server.sh"
cleanup() { stop_postgres; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"; }
trap cleanup EXIT
failures=0
check() {  # check NAME CONDITION-EXIT-CODE MESSAGE
  if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAILED: $1: $3"; failures=$((failures + 1)); fi
}
run_script() {  # run_script NAME TEXT: output in $work/NAME.out, standard error in NAME.err
  printf '%s\n' "$2" > "$work/$1.scp"
  (cd "$work" && timeout 120 "$engine" run "$work/$1.scp" > "$work/$1.out" 2> "$work/$1.err"; echo $? > "$work/$1.code")
}
expect_lines() {  # expect_lines NAME: every "label|expected line" from stdin is in NAME.out
  local label line
  while IFS='|' read -r label line; do
    [ -z "$label" ] && continue
    grep -qxF -- "$line" "$work/$1.out"; check "$label" $? "no line '$line' in: $(cat "$work/$1.out") $(cat "$work/$1.err")"
  done
}

# The core every database must pass; $1 is the connection string. Commas inside SQL come in
# through variables. Text beyond the ASCII range: Latin, the euro sign, CJK and an emoji (a
# character beyond U+FFFF).
core_script() {
  cat <<SCP
Let>IGNOREERRORS=1
DBConnect>$1,db
SOWriteLn>first reference: %db%
Let>sql=CREATE TABLE people (id INTEGER, name VARCHAR(200), city VARCHAR(200))
DBExec>db,sql,r
Let>sql=INSERT INTO people (id, name, city) VALUES (1, 'Anna', 'Köln'), (2, 'Bo', NULL), (3, 'Zoë €', '東京😀')
DBExec>db,sql,r
SOWriteLn>inserted: %r%
Let>sql=SELECT id, name, city FROM people ORDER BY id
DBQuery>db,sql,row,rows,fields
SOWriteLn>numbers: %rows% rows, %fields% fields, marker %row%
SOWriteLn>by number: %row_1_1% %row_1_2% %row_1_3% / %row_3_2% %row_3_3%
SOWriteLn>null: [%row_2_3%]
DBQuery>db,sql,named,rows,fields,1
SOWriteLn>by name: %named_1_name% %named_3_city% [%named_2_city%] %named_2_id%
Assigned>named_1_1,byNumberToo
SOWriteLn>names only: %byNumberToo%
Let>sql=SELECT name AS "Größe" FROM people WHERE id = 3
DBQuery>db,sql,alias,rows,fields,1
SOWriteLn>non-ASCII field name: %alias_1_Größe%
DBQuery>db,SELECT id FROM people WHERE id > 99,none,rows,fields
SOWriteLn>no rows: %rows% rows, %fields% fields, marker %none%
Let>sql=UPDATE people SET city = 'Bonn' WHERE id >= 2
DBExec>db,sql,r
SOWriteLn>updated: %r%
DBExec>db,DELETE FROM people WHERE id = 99,r
SOWriteLn>deleted none: %r%
Let>LAST_ERROR=
DBQuery>db,SELEC id FROM people,bad,rows,fields
SOWriteLn>bad query: rows %rows%, marker %bad%
SOWriteLn>bad query error: %LAST_ERROR%
Let>r=untouched
DBExec>db,INSERT INTO nowhere VALUES (1),r
SOWriteLn>bad statement stores: %r%
SOWriteLn>bad statement error: %LAST_ERROR%
DBConnect>Driver=No Such Driver;Database=x,bad
MidStr>%bad%,1,4,start
SOWriteLn>bad connection string: [%start%]
DBConnect>$1,second
SOWriteLn>after a failed connect: %second%
DBClose>db
Let>LAST_ERROR=
DBQuery>db,sql,row,rows,fields
SOWriteLn>closed: %LAST_ERROR%
DBQuery>%second%,SELECT COUNT(*) FROM people,count,rows,fields
SOWriteLn>second connection sees: %count_1_1%
DBClose>%second%
SCP
}
core_lines() {
  cat <<'CASES'
the first connection is 1|first reference: 1
a statement stores the rows it changed|inserted: 3
counts and marker|numbers: 3 rows, 3 fields, marker <array>
fields by number, non-ASCII text whole|by number: 1 Anna Köln / Zoë € 東京😀
NULL is the empty text|null: []
fields by name|by name: Anna 東京😀 [] 2
names asked for: no numbered fields|names only: FALSE
a non-ASCII field name|non-ASCII field name: Zoë €
a query without rows|no rows: 0 rows, 0 fields, marker <array>
affected rows of an update|updated: 2
a statement changing nothing|deleted none: 0
bad SQL stores no rows|bad query: rows 0, marker <array>
a failed statement stores 0|bad statement stores: 0
a bad connection string stores ERR and the reason|bad connection string: [ERR ]
a failed connect used its number|after a failed connect: 3
a closed connection is no valid connection|closed: No valid connection
another connection sees the committed rows|second connection sees: 3
CASES
}

# ---- SQLite through its ODBC driver, on a fresh file ----
run_script sqlite "$(core_script 'Driver=SQLite3;Database=fresh.db')"
expect_lines sqlite < <(core_lines)
[ -s "$work/fresh.db" ]; check "the database file was created" $? "no fresh.db"
expect_lines sqlite <<'CASES'
the driver's message for bad SQL|bad query error: [SQLite]near "SELEC": syntax error (1)
the driver's message for a failed statement|bad statement error: [SQLite]no such table: nowhere (1)
CASES

# Wrong references, long values in pieces, many rows, transactions, an array filled again.
run_script sqlite_more "Let>IGNOREERRORS=1
DBConnect>Driver=SQLite3;Database=more.db,db
Let>LAST_ERROR=
DBQuery>0,SELECT 1,a,rows,fields
SOWriteLn>reference 0: %LAST_ERROR%
Let>LAST_ERROR=
DBExec>99,SELECT 1,r
SOWriteLn>reference 99: %LAST_ERROR%
Let>LAST_ERROR=
DBExec>nonsense,SELECT 1,r
SOWriteLn>reference text: %LAST_ERROR%
Let>LAST_ERROR=
DBClose>42
DBClose>db
DBClose>db
SOWriteLn>closing twice or a bad reference: [%LAST_ERROR%]
DBConnect>Driver=SQLite3;Database=more.db,db
SOWriteLn>numbers are not reused: %db%
Let>sql=SELECT replace(hex(zeroblob(6000)), '00', 'é') || '😀'
DBQuery>db,sql,long,rows,fields
Length>%long_1_1%,n
MidStr>%long_1_1%,4096,3,middle
SOWriteLn>long value: %n% characters, middle %middle%
Let>sql=CREATE TABLE n (i INTEGER, t TEXT)
DBExec>db,sql,r
DBExec>db,BEGIN,r
Let>k=0
Repeat>k
  Let>k=k+1
  Let>sql=INSERT INTO n VALUES (%k%, 'v%k%')
  DBExec>db,sql,r
Until>k=2000
DBExec>db,COMMIT,r
Let>sql=SELECT i, t FROM n ORDER BY i
DBQuery>db,sql,big,rows,fields
SOWriteLn>many rows: %rows% last %big_2000_1% %big_2000_2%
DBExec>db,BEGIN,r
DBExec>db,DELETE FROM n,r
SOWriteLn>deleted in a transaction: %r%
DBExec>db,ROLLBACK,r
DBQuery>db,SELECT COUNT(*) FROM n,c,rows,fields
SOWriteLn>after rollback: %c_1_1%
Let>sql=SELECT i FROM n WHERE i <= 2 ORDER BY i
DBQuery>db,sql,big,rows,fields
SOWriteLn>filled again: %rows% rows, %big_2_1%, old row 3 kept: %big_3_1%
Let>sql=SELECT 7, 8
DBQuery>db,sql,pair,rows,fields,0
SOWriteLn>flag 0 numbers the fields: %pair_1_2%"
expect_lines sqlite_more <<'CASES'
reference 0|reference 0: No valid connection
a reference past the list|reference 99: No valid connection
a reference that is no number|reference text: No valid connection
closing a bad or closed reference is silent|closing twice or a bad reference: []
numbers are not reused|numbers are not reused: 2
a long value read in pieces stays whole|long value: 6001 characters, middle ééé
many rows stream into the array|many rows: 2000 last 2000 v2000
a statement inside a transaction|deleted in a transaction: 2000
the driver's transactions apply|after rollback: 2000
an array filled again keeps older elements|filled again: 2 rows, 2, old row 3 kept: 3
the names flag must be exactly 1|flag 0 numbers the fields: 8
CASES

# Ctrl+C while a huge result is being read ends the run between rows, long before the end.
# StepAPI=1: the SQLite driver steps through the result instead of reading all of it at once.
printf '%s\n' "DBConnect>Driver=SQLite3;Database=stop.db;StepAPI=1,db" \
  "Let>sql=WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000000) SELECT x FROM c" \
  "DBQuery>db,sql,r,n,nf" "SOWriteLn>read to the end" > "$work/stop.scp"
(cd "$work" && exec "$engine" run "$work/stop.scp" > "$work/stop.out" 2>&1) &
stop_pid=$!
sleep 2
kill -INT "$stop_pid" 2>/dev/null
for _ in $(seq 1 300); do kill -0 "$stop_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$stop_pid" 2>/dev/null; then
  check "Ctrl+C ends a query being read" 1 "still running 30 s after Ctrl+C"
  kill -9 "$stop_pid" 2>/dev/null
else
  ! grep -q "read to the end" "$work/stop.out"; check "Ctrl+C ends a query being read" $? "$(cat "$work/stop.out")"
fi
wait "$stop_pid" 2>/dev/null

# A query the SQLite driver runs whole inside the call that starts it (without StepAPI it reads
# every row there) and that never ends: DB_TIMEOUT cancels it, the memory it takes is bounded,
# and Ctrl+C or SIGTERM end it at once; the run goes on after the first two.
endless="WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c"
run_script endless "Let>IGNOREERRORS=1
DBConnect>Driver=SQLite3;Database=endless.db,db
Let>sql=$endless
Let>DB_TIMEOUT=2
Let>LAST_ERROR=
DBQuery>db,sql,r,rows,fields
SOWriteLn>timed out: %LAST_ERROR% [%rows%]
Let>LAST_ERROR=
DBExec>db,sql,changed
SOWriteLn>statement timed out: %LAST_ERROR%
Let>DB_TIMEOUT=0
Let>LAST_ERROR=
DBQuery>db,sql,r,rows,fields
SOWriteLn>memory: %LAST_ERROR% [%rows%]"
expect_lines endless <<'CASES'
DB_TIMEOUT cancels a query in the driver|timed out: not done within 2 seconds (DB_TIMEOUT) [0]
DB_TIMEOUT cancels a statement|statement timed out: not done within 2 seconds (DB_TIMEOUT)
the memory a driver takes for one result is bounded|memory: the driver took more than 1024 MiB of memory for the result [0]
CASES
for sig in INT TERM; do
  printf '%s\n' "DBConnect>Driver=SQLite3;Database=endless.db,db" "Let>sql=$endless" "DBQuery>db,sql,r,n,nf" \
    "SOWriteLn>after the query" > "$work/endless_$sig.scp"
  (cd "$work" && exec "$engine" run "$work/endless_$sig.scp" > "$work/endless_$sig.out" 2>&1) &
  pid=$!
  sleep 2
  kill -"$sig" "$pid" 2>/dev/null
  for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    check "SIG$sig ends a query inside the driver" 1 "still running 30 s after SIG$sig"
    kill -9 "$pid" 2>/dev/null
  else
    ! grep -q "after the query" "$work/endless_$sig.out"; check "SIG$sig ends a query inside the driver" $? "$(cat "$work/endless_$sig.out")"
  fi
  wait "$pid" 2>/dev/null
done

# ---- PostgreSQL ----
if start_postgres; then
  run_script postgres "$(core_script "$PG_CONN")"
  expect_lines postgres < <(core_lines)
  expect_lines postgres <<'CASES'
the server's message for bad SQL, on one line|bad query error: ERROR: syntax error at or near "SELEC"; Error while executing the query
the server's message for a failed statement|bad statement error: ERROR: relation "nowhere" does not exist; Error while executing the query
CASES
  # The server's other driver takes the narrow calls; text must survive those too.
  run_script postgres_ansi "DBConnect>${PG_CONN/PostgreSQL Unicode/PostgreSQL ANSI},db
Let>sql=INSERT INTO people (id, name) VALUES (4, 'Ærø 東京😀')
DBExec>db,sql,r
DBQuery>db,SELECT name AS \"größe\" FROM people WHERE id = 4,a,n,nf,1
SOWriteLn>ansi driver: %a_1_größe%"
  expect_lines postgres_ansi <<'CASES'
the ANSI driver carries text whole both ways|ansi driver: Ærø 東京😀
CASES
  closed=$(free_port)
  run_script postgres_down "DBConnect>Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=$closed;Database=postgres;Uid=tester,db
MidStr>%db%,1,4,start
SOWriteLn>no server: [%start%]"
  expect_lines postgres_down <<'CASES'
a server that is not there gives ERR|no server: [ERR ]
CASES
  stop_postgres
  if [ -d "$pg_data" ] && [ -f "$pg_data/postmaster.pid" ]; then check "the server stopped" 1 "postmaster.pid left"; fi
else
  check "PostgreSQL starts" 1 "see above"
fi

# Every script ran to its end, and the sanitizers of a checking build found nothing.
for code in "$work"/*.code; do
  name=$(basename "$code" .code)
  [ "$(cat "$code")" = 0 ]; check "$name ends with exit code 0" $? "exit code $(cat "$code"): $(tail -5 "$work/$name.err")"
done
! grep -l "Sanitizer" "$work"/*.err "$work/stop.out" 2>/dev/null; check "no sanitizer reports" $? "see the files above"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
