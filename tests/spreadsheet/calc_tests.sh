#!/usr/bin/env bash
# The spreadsheet commands end to end: sheets read from files written by openpyxl, one script
# that drives a headless LibreOffice Calc through every workbook command (one Calc for the whole
# script), and runs that are stopped or killed while Calc is up. Calc is started by the engine's
# helper with a profile inside this test's folder; afterwards no process of it may be left.
#   tests/spreadsheet/calc_tests.sh TARNWICK
set -u
engine=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/tw-calc.XXXXXX)
engine_pid=""
cleanup() {
  [ -n "$engine_pid" ] && kill -KILL "$engine_pid" 2>/dev/null
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
# The helper puts Calc's profile in TMPDIR, so every Calc process of this test names $work.
export TMPDIR=$work
failures=0
check() {  # check NAME CONDITION-EXIT-CODE MESSAGE
  if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAILED: $1: $3"; failures=$((failures + 1)); fi
}
run_script() {  # run_script NAME TEXT: output in $work/NAME.out, standard error in NAME.err
  printf '%s\n' "$2" > "$work/$1.scp"
  (cd "$work" && timeout 240 "$engine" run "$work/$1.scp" > "$work/$1.out" 2> "$work/$1.err"; echo $? > "$work/$1.code")
}
expect_lines() {  # expect_lines NAME: every "label|expected line" from stdin is in NAME.out
  local label line
  while IFS='|' read -r label line; do
    [ -z "$label" ] && continue
    grep -qxF -- "$line" "$work/$1.out"; check "$label" $? "no line '$line' in: $(cat "$work/$1.out")"
  done
}
expect_err() {  # expect_err NAME LABEL TEXT: standard error of NAME holds TEXT
  grep -qF -- "$3" "$work/$1.err"; check "$2" $? "no '$3' in standard error: $(cat "$work/$1.err")"
}
calc_left() {  # the Calc and helper processes of this test still running
  local pid
  for pid in $(pgrep -f "soffice.bin|tarnwick-calc-helper" 2>/dev/null); do
    { tr '\0' ' ' < "/proc/$pid/cmdline"; } 2>/dev/null | grep -qF "$work" && echo "$pid"
    grep -qzF "TMPDIR=$work" "/proc/$pid/environ" 2>/dev/null && echo "$pid"
  done | sort -u
}
expect_nothing_left() {  # expect_nothing_left LABEL
  local left
  left=$(calc_left)
  [ -z "$left" ]; check "$1" $? "still running: $left"
  local profiles
  profiles=$(ls -d "$work"/tarnwick-calc-* 2>/dev/null)
  [ -z "$profiles" ]; check "$1 (profile removed)" $? "left: $profiles"
}

/usr/bin/python3 "$here/make_workbooks.py" "$work" || { echo "FAILED: cannot write the workbooks"; exit 1; }
printf 'PK\003\004 not really a workbook' > "$work/broken.xlsx"
cp "$here/macro_book.fods" "$work/macro_book.fods"

# Sheets read from files, without Calc.
run_script files "XLSheetToArray>$work/kinds.xlsx,Kinds,k
SOWriteLn>marker: %k%
SOWriteLn>rows: %k_count%
SOWriteLn>row 1 columns: %k_1_count%, row 3 columns: %k_3_count%
SOWriteLn>row 1: [%k_1_1%] [%k_1_2%] [%k_1_3%] [%k_1_4%]
SOWriteLn>row 2: [%k_2_1%] [%k_2_2%] [%k_2_3%] [%k_2_4%]
SOWriteLn>row 3: [%k_3_1%] [%k_3_2%] [%k_3_3%] [%k_3_4%]
XLSheetToArray>$work/kinds.xlsx,second,s
SOWriteLn>other sheet, any case: %s_count% x %s_1_count% [%s_2_2%]
XLSheetToArray>$work/kinds.xlsx,Missing,m
SOWriteLn>unknown sheet: %m%
XLSheetToArray>$work/absent.xlsx,Kinds,n
SOWriteLn>no file: %n%
XLSheetToArray>$work/broken.xlsx,Kinds,b
SOWriteLn>broken: %b%
XLSheetToArray>$work/openpyxl.xlsx,Kinds,a
SOWriteLn>openpyxl: %a_count% rows, [%a_1_1%] [%a_1_2%] [%a_2_1%] [%a_2_3%] [%a_3_1%] [%a_4_1%]
SOWriteLn>openpyxl dates: [%a_5_1%] [%a_5_2%] [%a_5_3%]
XLSheetToArray>$work/openpyxl.xlsx,übersicht,u
SOWriteLn>openpyxl, second sheet: [%u_1_1%] [%u_2_2%]
XLSheetToArray>$work/big.xlsx,Data,g
SOWriteLn>big: %g_count% x %g_1_count%, [%g_5000_9%] [%g_5000_10%] [%g_5000_11%] [%g_5001_1%]
SOWriteLn>done"
expect_lines files <<'CASES'
the array marker|marker: <array>
used rows and one more|rows: 3
used columns and one more, in every row|row 1 columns: 4, row 3 columns: 4
texts, numbers, Booleans; the extra column empty|row 1: [name] [2.5] [True] []
text with comma and quotes, a formula's stored result, False|row 2: [Grüße, "quoted"] [42] [False] []
the extra row is empty|row 3: [] [] [] []
another sheet, found whatever the case; its used range starts at A1|other sheet, any case: 3 x 3 [only]
an unknown sheet|unknown sheet: ##NOSHEET##
a file that does not exist|no file: ##NOFILE##
a file that cannot be read leaves the array alone and the run goes on|broken: %b%
a workbook by openpyxl (absolute part names, inline strings, a formula never calculated)|openpyxl: 6 rows, [name] [2.5] [Ärger €] [] [] [after an empty row]
dates and times of .xlsx cells as the date commands write them; a plain number stays one|openpyxl dates: [2026-12-18] [2027-01-02 08:30:00] [44927.5]
openpyxl's second sheet, its name beyond ASCII in another case|openpyxl, second sheet: [] [zweite Seite]
a large sheet, last cells and the empty margin|big: 5001 x 11, [49998] [text 4999-9] [] []
the run goes on to its end|done
CASES
expect_err files "a file that cannot be read is a script error naming it" "XLSheetToArray: cannot read $work/broken.xlsx"

# The same workbook as LibreOffice writes it (converted by LibreOffice itself, to .ods and from
# that to .xlsx) and as xlsxwriter writes it reads cell for cell as openpyxl's does, the formula
# now with its result.
mkdir -p "$work/lo/x"
lo_profile="-env:UserInstallation=file://$work/lo-profile"
(cd "$work" && timeout 180 soffice --headless "$lo_profile" --convert-to ods --outdir lo openpyxl.xlsx >/dev/null 2>&1 &&
  timeout 180 soffice --headless "$lo_profile" --convert-to xlsx --outdir lo/x lo/openpyxl.ods >/dev/null 2>&1)
for f in lo/openpyxl.ods lo/x/openpyxl.xlsx xlsxwriter.xlsx; do
  printf '%s\n' "XLSheetToArray>$work/$f,Kinds,a" "XLSheetToArray>$work/$f,Übersicht,u" \
    "SOWriteLn>[%a_1_1%] [%a_1_2%] [%a_2_1%] [%a_2_3%] [%a_4_1%] [%a_5_1%] [%a_5_2%] [%a_5_3%] [%u_2_2%]" \
    > "$work/lo.scp"
  got=$(cd "$work" && timeout 60 "$engine" run "$work/lo.scp" 2>&1)
  [ "$got" = "[name] [2.5] [Ärger €] [14] [after an empty row] [2026-12-18] [2027-01-02 08:30:00] [44927.5] [zweite Seite]" ]
  check "$f reads as openpyxl's" $? "$got"
done
printf '%s\n' "XLSheetToArray>$work/xlsxwriter.xlsx,Kinds,m" "SOWriteLn>[%m_7_1%] [%m_7_2%] %m_count%" > "$work/merged.scp"
got=$(cd "$work" && timeout 60 "$engine" run "$work/merged.scp" 2>&1)
[ "$got" = "[merged] [] 8" ]; check "a merged range: its text in the first cell, the others empty" $? "$got"

# One Calc for every workbook command.
run_script calc "XLCreate>,0,wb
SOWriteLn>first reference: %wb%
XLCreate>,0,wb2
SOWriteLn>second reference: %wb2%
XLSetCell>wb,Sheet1,1,1,12,r
SOWriteLn>set: %r%
XLSetCell>wb,Sheet1,2,1,0.25,r
Let>formula==A1*A2+1
XLSetCell>wb,Sheet1,3,1,%formula%,r
Let>formula==CONCATENATE(B1,\", \",\"!\")
XLSetCell>wb,Sheet1,3,2,%formula%,r
XLSetCell>wb,Sheet1,1,B,hello there,r
XLGetCell>wb,Sheet1,1,1,v
SOWriteLn>number: %v%
XLGetCell>wb,Sheet1,2,1,v
SOWriteLn>fraction: %v%
XLGetCell>wb,Sheet1,3,1,v
SOWriteLn>formula: %v%
XLGetCell>wb,Sheet1,3,2,v
SOWriteLn>text formula: %v%
XLGetCell>wb,Sheet1,1,2,v
SOWriteLn>text: %v%
XLGetCell>wb,Sheet1,9,9,v
SOWriteLn>empty: [%v%]
XLSetCell>wb2,Sheet1,8,8,C:\\temp\\new\\x,r
XLGetCell>wb2,Sheet1,8,8,v
SOWriteLn>backslashes: %v%
XLCreate>$work/created.ods,0,named
XLSetCell>named,Sheet1,1,1,5,r
XLQuit>named
XLSetCell>wb,Sheet1,1,1,30,r
XLGetCell>wb,Sheet1,3,1,v
SOWriteLn>recomputed: %v%
XLGetCell>5,Sheet1,1,1,v
SOWriteLn>reference 5: %v%
XLSetCell>5,Sheet1,1,1,1,v
SOWriteLn>set reference 5: %v%
XLGetCell>wb,Nope,1,1,v
SOWriteLn>get unknown sheet: %v%
XLSetCell>wb,Nope,1,1,1,v
SOWriteLn>set unknown sheet: %v%
XLGetCell>wb,Sheet1,0,1,v
SOWriteLn>row 0: %v%
XLGetSheetDims>wb,Sheet1,rows,cols
SOWriteLn>dims: %rows% x %cols%
XLAddSheet>wb,Totals
XLSetCell>wb,Totals,2,2,7,r
XLGetCell>wb,Totals,2,2,v
SOWriteLn>new sheet: %r% %v%
XLAddSheet>wb,Scratch
XLDelSheet>wb,Scratch
XLGetCell>wb,Scratch,1,1,v
SOWriteLn>deleted sheet: %v%
XLDelSheet>wb,Nowhere
XLSetCell>wb,Totals,1,1,a1,r
XLSetCell>wb,Totals,2,1,a2,r
XLSetCell>wb,Totals,3,1,a3,r
XLDelRow>wb,Totals,2
XLGetCell>wb,Totals,2,1,v
SOWriteLn>after row delete: %v%
XLSetCell>wb,Totals,1,3,c1,r
XLSetCell>wb,Totals,1,4,d1,r
XLDelCol>wb,Totals,3
XLGetCell>wb,Totals,1,3,v
SOWriteLn>after column delete: %v%
XLDelCol>wb,Totals,B
XLGetCell>wb,Totals,1,2,v
SOWriteLn>after column delete by letter: %v%
XRFormat>wb,Sheet1,A1:A2,0.000
XLGetCell>wb,Sheet1,1,1,v
SOWriteLn>formatted cell keeps its value: %v%
XRFormat>wb,Sheet1,A1:A2,#,##0.00
XLSave>wb,$work/saved.xlsx
XLSave>wb,$work/saved.xls
XLSave>wb,$work/saved.ods
XLSave>wb,$work/numbered.dat,56
XLSave>wb,$work/saved.csv
XLSave>wb,$work/no/such/folder/x.xlsx
XLSave>wb,$work/bad.xlsx,999
XLSheetToArray>$work/saved.xlsx,Sheet1,x
SOWriteLn>xlsx: %x_count% x %x_1_count% [%x_1_1%] [%x_1_2%] [%x_3_1%] [%x_3_2%] [%x_4_3%]
XLSheetToArray>$work/saved.xlsx,Totals,t
SOWriteLn>xlsx second sheet: %t_count% x %t_1_count% [%t_1_1%] [%t_2_1%] [%t_2_2%]
XLSheetToArray>$work/saved.xls,Sheet1,y
SOWriteLn>xls: %y_count% x %y_1_count% [%y_1_1%] [%y_1_2%] [%y_2_1%] [%y_4_3%]
XLSheetToArray>$work/numbered.dat,Sheet1,z
SOWriteLn>format number: %z_count% [%z_1_2%]
XLSheetToArray>$work/saved.ods,Sheet1,o
SOWriteLn>ods: %o_count% x %o_1_count% [%o_1_1%] [%o_1_2%] [%o_3_1%] [%o_4_3%]
XLOpen>$work/saved.xlsx,0,again
XLGetCell>again,Sheet1,3,1,v
SOWriteLn>reopened: %again% %v%
XLOpen>$work/absent.xlsx,0,missing
SOWriteLn>open missing: %missing%
XLCreate>,0,after
SOWriteLn>after a failed open: %after%
XLOpen>$work/macro_book.fods,0,mb
XLRun>mb,FillAnswer
XLGetCell>mb,Sheet1,1,2,v
SOWriteLn>macro by name: %v%
XLSetCell>mb,Sheet1,1,2,0,r
XLRun>mb,Module1.FillAnswer
XLGetCell>mb,Sheet1,1,2,v
SOWriteLn>macro by module: %v%
XLRun>mb,NoSuchMacro
XLQuit>wb2
XLGetCell>wb2,Sheet1,1,1,v
SOWriteLn>after quit: %v%
XLQuit>wb2
XLGetSheetDims>wb,Nope,rows,cols
SOWriteLn>after dims error
XRFormat>wb,Nope,A1,0.00
SOWriteLn>after format error
SOWriteLn>done"
expect_lines calc <<'CASES'
a new workbook is reference 1|first reference: 1
a second create gives 2|second reference: 2
setting a cell gives 0|set: 0
a number reads back as the engine's number|number: 12
a fraction|fraction: 0.25
a formula computes|formula: 4
a text formula, commas between arguments and inside texts|text formula: hello there, !
text as typed|text: hello there
an empty cell|empty: []
texts that look like escapes cross unchanged|backslashes: C:\temp\new\x
formulas follow their inputs|recomputed: 8.5
get on a reference that names no workbook|reference 5: -1
set on a reference that names no workbook|set reference 5: -1
get on an unknown sheet|get unknown sheet: ERR: Unknown sheet: 'Nope'
set on an unknown sheet|set unknown sheet: ERR: Unknown sheet: 'Nope'
a row outside the sheet|row 0: ERR: Row must be 1 or more: '0'
the last used cell|dims: 3 x 2
an added sheet takes cells|new sheet: 0 7
a deleted sheet is gone|deleted sheet: ERR: Unknown sheet: 'Scratch'
deleting a row moves the rows below up|after row delete: a3
deleting a column moves the columns right of it left|after column delete: d1
a column by its letters|after column delete by letter: d1
a number format leaves the value|formatted cell keeps its value: 30
xlsx read back: used range, values, computed formulas, empty margin|xlsx: 4 x 3 [30] [hello there] [8.5] [hello there, !] []
xlsx read back: the added sheet after the deletes|xlsx second sheet: 3 x 3 [a1] [a3] []
xls read back|xls: 4 x 3 [30] [hello there] [0.25] []
the format number decides over the name|format number: 4 [hello there]
ods read back|ods: 4 x 3 [30] [hello there] [8.5] []
a saved workbook opens again|reopened: 4 8.5
opening a file that does not exist|open missing: ERR
a failed open keeps its number|after a failed open: 6
a macro runs by name|macro by name: 42
a macro runs by module and name|macro by module: 42
a closed workbook is no reference|after quit: -1
the run goes on after a dimension error|after dims error
the run goes on after a format error|after format error
the run goes on to its end|done
CASES
grep -qxF '30.00,"hello there"' "$work/saved.csv"; check "csv saved by its extension, with the number format" $? "$(cat "$work/saved.csv" 2>&1)"
[ -s "$work/created.ods" ]; check "a workbook created under a name is saved at once" $? "no $work/created.ods"
[ ! -e "$work/bad.xlsx" ]; check "an unknown format number saves nothing" $? "bad.xlsx exists"
expect_err calc "an unknown macro is reported on standard error" "XLRun: Unknown macro: 'NoSuchMacro'"
expect_err calc "a save into a missing folder is reported" "XLSave:"
expect_err calc "an unknown format number is reported" "XLSave: Unknown file format number 999"
expect_err calc "a sheet that cannot be deleted is reported" "XLDelSheet: Unknown sheet: 'Nowhere'"
expect_err calc "the open failure says why" "XLOpen: File not found: $work/absent.xlsx"
expect_err calc "the dimension error reaches the error routine" "ERR: Unknown sheet: 'Nope'"
expect_err calc "the format error reaches the error routine" "XRF: Unknown sheet: 'Nope'"
expect_nothing_left "Calc ends with the run"

# A run stopped (Ctrl+C) while Calc is up, and a run killed outright, leave nothing behind.
printf '%s\n' "XLCreate>,0,wb" "SOWriteLn>created %wb%" "Wait>120" "SOWriteLn>not stopped" > "$work/stopped.scp"
for how in INT KILL; do
  (cd "$work" && exec "$engine" run "$work/stopped.scp" > "$work/stopped.out" 2> "$work/stopped.err") &
  engine_pid=$!
  for _ in $(seq 1 1200); do grep -q created "$work/stopped.out" && break; sleep 0.1; done
  grep -q "created 1" "$work/stopped.out"; check "Calc is up before the $how" $? "$(cat "$work/stopped.out" "$work/stopped.err")"
  kill -"$how" "$engine_pid"
  wait "$engine_pid" 2>/dev/null
  engine_pid=""
  # A killed engine's helper ends Calc after its own parent-death signal; give it a moment.
  for _ in $(seq 1 200); do [ -z "$(calc_left)" ] && break; sleep 0.1; done
  ! grep -q "not stopped" "$work/stopped.out"; check "SIG$how ends the run" $? "the wait ran out"
  expect_nothing_left "nothing left after SIG$how"
done

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
