#!/usr/bin/env bash
# Shared-library calls end to end: scripts run by `tarnwick run` call our test library, libc and
# libm through LibLoad/LibFunc/LibFuncW/LibFree, and commands of import files in a private
# imports folder (TARNWICK_IMPORTS). DDE lines report that DDE does not exist here.
#   tests/libraries/library_tests.sh TARNWICK TESTLIB.so
set -u
engine=$(realpath "$1")
testlib=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/tw-libs.XXXXXX)
cleanup() { [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"; }
trap cleanup EXIT
export TW_TESTLIB_LOG="$work/lifecycle.log"
failures=0
check() {  # check NAME CONDITION-EXIT-CODE MESSAGE
  if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAILED: $1: $3"; failures=$((failures + 1)); fi
}
run_script() {  # run_script NAME TEXT: output in $work/NAME.out, standard error in NAME.err
  printf '%s\n' "$2" > "$work/$1.scp"
  (cd "$work" && timeout 60 "$engine" run "$work/$1.scp" > "$work/$1.out" 2> "$work/$1.err"; echo $? > "$work/$1.code")
}
expect_lines() {  # expect_lines NAME FILE: every "label|expected line" from stdin is a line of FILE
  local label line
  while IFS='|' read -r label line; do
    [ -z "$label" ] && continue
    grep -qxF -- "$line" "$2"; check "$label" $? "no line '$line' in: $(cat "$2")"
  done
}
expect_text() {  # expect_text NAME FILE: every "label|text" from stdin occurs in FILE
  local label text
  while IFS='|' read -r label text; do
    [ -z "$label" ] && continue
    grep -qF -- "$text" "$2"; check "$label" $? "no '$text' in: $(cat "$2")"
  done
}
ends_with() {  # ends_with NAME: the script printed its last line, so the run went on
  tail -n 1 "$work/$1.out" | grep -qxF "end"; check "$1: the run goes on to its end" $? "$(tail -n 3 "$work/$1.out")"
}

L=$testlib
mkdir -p "$work/noimports"
export TARNWICK_IMPORTS="$work/noimports"

# Whole numbers, by value and by reference, 32 and 64 bits, stack arguments, doubles.
run_script numbers "LibFunc>$L,tw_add,r,2,40
SOWriteLn>add: %r% %r_1% %r_2%
LibFunc>$L,tw_add,r,-5,3
SOWriteLn>negative: %r%
LibFunc>$L,tw_sum10,r,1,2,3,4,5,6,7,8,9,10
SOWriteLn>ten arguments: %r%
LibFunc>$L,tw_mul_long:LONG,r,3000000,5000
SOWriteLn>long: %r%
LibFunc>$L,tw_mul_long,r,3000000,5000
SOWriteLn>long read as int: %r%
Let>n=5
LibFunc>$L,tw_swap_int,r,REF:n,7
SOWriteLn>by reference: %r% %r_1% %r_2%
Let>n=5
LibFunc>$L,tw_swap_int,r,REF:n,-1
SOWriteLn>int written negative: %r_1%
Let>n=5
LibFunc>$L,tw_swap_long:LONG,r,REF:n,5000000000
SOWriteLn>long written: %r_1%
Let>n=5
LibFunc>$L,tw_swap_long,r,REF:LONG:n,-2
SOWriteLn>long cell: %r_1%
LibFunc>$L,tw_scale:DBL,r,DBL:1.25,4
SOWriteLn>double: %r%
Let>d=3
LibFunc>$L,tw_halve,r,REF:DBL:d
SOWriteLn>double by reference: %r_1%
LibFunc>$L,tw_add,r,12abc,1
SOWriteLn>number and letters is text: %r_1%
SOWriteLn>end"
expect_lines numbers "$work/numbers.out" <<'CASES'
numbers and the return value in the result and its elements|add: 42 2 40
negative numbers|negative: -2
ten arguments, four of them on the stack|ten arguments: 55
a 64-bit return with :LONG|long: 15000000000
the default return is the low 32 bits|long read as int: 2115098112
REF: passes the address; the callee's write comes back|by reference: 5 7 7
an int written through REF: keeps its sign|int written negative: -1
a long written through REF: comes back whole|long written: 5000000000
LONG: reads the cell as 64 bits|long cell: -2
DBL: arguments and a :DBL return|double: 5
REF:DBL: passes the address of a double|double by reference: 1.5
a number followed by letters is passed as text|number and letters is text: 12abc
CASES
ends_with numbers

# Text buffers written by the callee, their sizes, wide text.
run_script buffers "LibFunc>$L,tw_greet,r,buf,World
SOWriteLn>greet: %r% [%r_1%] [%r_2%]
Let>s=mixed Case text
LibFunc>$L,tw_upper,r,s
SOWriteLn>in place: %r_1% (s stays %s%)
LibFunc>$L,tw_fill,r,buf,9998
Length>r_1,len
SOWriteLn>default buffer: %len%
Let>small_SIZE=260
LibFunc>$L,tw_fill,r,small,259
Length>r_1,len
SOWriteLn>sized buffer: %len%
Let>big=0123456789012345678901234567890123456789
Let>big_SIZE=4
LibFunc>$L,tw_upper,r,big
SOWriteLn>value longer than its size: %r_1%
LibFunc>$L,tw_greet,r,STR:buf,STR:42
SOWriteLn>STR: makes a number text: %r_1%
LibFunc>$L,tw_greet,r,buf,{\"a, b\"}
SOWriteLn>braced text: %r_1%
LibFuncW>$L,tw_wide_greet,r,wbuf,Wörld
SOWriteLn>wide: %r% [%r_1%]
Let>w=añb€c😀
LibFuncW>$L,tw_wide_reverse,r,w
SOWriteLn>wide in place: %r% %r_1%
SOWriteLn>end"
expect_lines buffers "$work/buffers.out" <<'CASES'
the callee writes into a text buffer|greet: 13 [Hello, World!] [World]
a buffer holds the value of its variable|in place: MIXED CASE TEXT (s stays mixed Case text)
an unset NAME_SIZE gives 9999 characters|default buffer: 9998
NAME_SIZE sets the buffer size|sized buffer: 259
a value longer than NAME_SIZE still fits its buffer|value longer than its size: 0123456789012345678901234567890123456789
STR: passes a number as text|STR: makes a number text: Hello, 42!
a braced argument keeps its commas|braced text: Hello, a, b!
wide text in and out, past 16 bits|wide: 14 [Grüße Wörld ✓😀]
wide text reversed in place by code points|wide in place: 6 😀c€bña
CASES
ends_with buffers

# libc and libm.
run_script system "LibFunc>libc.so.6,strlen:LONG,r,STR:hello world
SOWriteLn>strlen: %r%
Let>fmt=%d apples and %s
Let>out_SIZE=64
LibFunc>libc.so.6,snprintf,r,out,64,fmt,12,pears
SOWriteLn>snprintf: %r% [%r_1%]
LibFunc>libm.so.6,cos:DBL,r,DBL:0
SOWriteLn>cos: %r%
LibFunc>libm.so.6,pow:DBL,r,DBL:2,DBL:0.5
SOWriteLn>pow: %r%
LibFuncW>libc.so.6,wcslen:LONG,r,Grüße
SOWriteLn>wcslen: %r%
LibFunc>libc.so.6,atoi,r,STR:-123
SOWriteLn>atoi: %r%
SOWriteLn>end"
expect_lines system "$work/system.out" <<'CASES'
strlen of libc|strlen: 11
snprintf writes into a buffer of 64|snprintf: 19 [12 apples and pears]
cos of libm|cos: 1
pow of libm with doubles|pow: 1.4142135623731
wcslen counts wide characters|wcslen: 5
atoi|atoi: -123
CASES
ends_with system

# LibLoad keeps a library loaded; LibFunc with a name loads it for the call only. A FIFO is no
# library: opening it would block until someone writes into it.
: > "$TW_TESTLIB_LOG"
mkfifo "$work/fifo.so"
run_script lifetime "LibFunc>$L,tw_add,r,1,1
SOWriteLn>one call: %r%
LibLoad>$L,h
LibFunc>%h%,tw_add,r,2,2
LibFunc>%h%,tw_add,r,3,3
SOWriteLn>by handle: %r%
LibFree>%h%
LibFunc>%h%,tw_add,r,4,4
SOWriteLn>after LibFree: %r%
LibLoad>$work/nosuch.so,h2
SOWriteLn>missing library handle: %h2%
LibLoad>$work/fifo.so,h3
SOWriteLn>fifo handle: %h3%
LibFree>12345
SOWriteLn>end"
expect_lines lifetime "$work/lifetime.out" <<'CASES'
a call by library name|one call: 2
calls through a LibLoad handle|by handle: 6
a freed handle is no handle|after LibFree: Unable to load DLL
LibLoad of a missing library stores 0|missing library handle: 0
LibLoad of a FIFO stores 0 at once|fifo handle: 0
CASES
ends_with lifetime
printf 'loaded\nunloaded\nloaded\nunloaded\n' | cmp -s - "$TW_TESTLIB_LOG"
check "a call by name loads and unloads; a handle keeps the library until LibFree" $? "$(cat "$TW_TESTLIB_LOG")"
expect_text lifetime "$work/lifetime.err" <<'CASES'
LibLoad of a missing library says why|nosuch.so: cannot open shared object file
LibLoad of a FIFO says why|fifo.so is not a regular file
LibFree of an unknown handle says so|LibFree 12345: no library was loaded with that handle
CASES

# Bad input: missing libraries and functions, wrong argument counts, faults in the callee.
many=$(printf '1,%.0s' $(seq 300))
run_script bad "LibFunc>libnothere.so.9,strlen,r,x
SOWriteLn>missing library: %r%
LibFunc>libc.so.6,no_such_function_here,r,x
SOWriteLn>missing function: %r%
LibFunc>987654321,strlen,r,x
SOWriteLn>made-up handle: %r%
LibFunc>libc.so.6,strcpy,r,buf
SOWriteLn>too few arguments: %r%
LibFunc>$L,tw_fill,r,buf
SOWriteLn>missing whole numbers are 0: %r% [%r_1%]
LibFunc>$L,tw_swap_int,r
SOWriteLn>no arguments: %r%
LibFunc>$L,tw_add,r,1,2,3,4,5,6,7,8,9,10,11,12
SOWriteLn>too many arguments: %r%
LibFunc>libc.so.6,strlen,r,0
SOWriteLn>a number where text belongs: %r%
LibFunc>libc.so.6,abort,r
SOWriteLn>abort: %r%
LibFunc>$L,tw_scale:DBL,r,DBL:abc,2
Let>r=before
LibFunc>$L,tw_add,r,${many}1
SOWriteLn>301 arguments: %r%
SOWriteLn>errors: %LAST_ERROR%
SOWriteLn>end"
expect_lines bad "$work/bad.out" <<'CASES'
a missing library gives its result|missing library: Unable to load DLL
a missing function gives its result|missing function: Unable to load DLL
a number that is no handle of ours is refused|made-up handle: Unable to load DLL
too few arguments: the missing pointer is null and the fault is caught|too few arguments: Error Calling DLL: Access violation (SIGSEGV) at address (nil)
missing arguments are zero cells, not stale registers|missing whole numbers are 0: 0 []
no arguments at all|no arguments: Error Calling DLL: Access violation (SIGSEGV) at address (nil)
surplus arguments are ignored by the callee|too many arguments: 3
more arguments than a call passes call nothing|301 arguments: before
a number passed to a text parameter faults and is caught|a number where text belongs: Error Calling DLL: Access violation (SIGSEGV) at address (nil)
a function that aborts is caught like a fault|abort: Error Calling DLL: Abort (SIGABRT): the function ended itself (abort, a failed assertion, or damaged memory found by the C library)
CASES
ends_with bad
expect_text bad "$work/bad.err" <<'CASES'
the missing library is named with the linker's reason|libnothere.so.9: cannot open shared object file
the missing function is named|undefined symbol: no_such_function_here
a fault is reported as a script error|Error Calling DLL: Possible wrong number or type of parameters? Message: Access violation (SIGSEGV)
DBL: of a word is reported|argument 1 (DBL:abc) is not a number: abc
more arguments than a call passes are reported|301 arguments; at most 256 are passed
CASES

# Import files: commands of the library, its life-cycle functions, a file without its library.
imports="$work/imports"
mkdir -p "$imports"
cp "$here/fixtures/twtest.ini" "$here/fixtures/nolibrary.ini" "$imports/"
cp "$testlib" "$imports/twtest.so"
export TARNWICK_IMPORTS="$imports"
: > "$TW_TESTLIB_LOG"
run_script imports "TwAdd>20,22,sum
SOWriteLn>imported add: %sum%
Let>buf=
TwGreet>buf,Tarn,len
SOWriteLn>imported buffer: [%buf%] %len%
Let>s=quiet
TwUpper>s,n
SOWriteLn>buffer without RESULT: [%s%] [%n_1%]
Let>sum=untouched
TwAdd>1,sum
SOWriteLn>too few arguments: %sum%
TwAdd>1,2,3,sum
SOWriteLn>too many arguments: %sum%
TwNoParms>1,2,sum
SOWriteLn>no Parms: %sum%
twadd>1,2,sum
SOWriteLn>names are exact: %sum%
TwAdd>{1+2},4,sum
SOWriteLn>braced argument: %sum%
TwMissing>1,r
SOWriteLn>missing function: %r%
NoLibCall>1,r
SOWriteLn>missing library: %r%
SOWriteLn>end"
expect_lines imports "$work/imports.out" <<'CASES'
an imported command calls its function|imported add: 42
BUFFER with RESULT stores the text cut to the returned length|imported buffer: [Hello, Tarn!] 12
BUFFER alone leaves the variable and fills the element|buffer without RESULT: [quiet] [QUIET]
too few arguments call nothing|too few arguments: untouched
too many arguments call nothing|too many arguments: untouched
a command without Parms calls nothing|no Parms: untouched
command words match exactly|names are exact: untouched
braced arguments keep their commas|braced argument: 7
a function the library lacks|missing function: Unable to load DLL
an import file without its library|missing library: Unable to load DLL
CASES
ends_with imports
printf 'loaded\ninit\nfinal\nterminate\nunloaded\n' | cmp -s - "$TW_TESTLIB_LOG"
check "init when the run starts, final when it ends, terminate when the engine stops" $? "$(cat "$TW_TESTLIB_LOG")"
expect_text imports "$work/imports.err" <<'CASES'
a wrong argument count is explained|TwAdd: takes 2 arguments and a result variable
the missing library of an import file is named|nolibrary.so: cannot open shared object file
CASES

# The stop request calls the terminate functions at once, while the run still holds the library.
: > "$TW_TESTLIB_LOG"
printf '%s\n' "SOWriteLn>start
Let>k=0
Label>loop
Add>k,1
Wait>0.05
If>k<400,loop
SOWriteLn>end" > "$work/stop.scp"
# SIGTERM asks for the stop as the stop key does (a background job of a script ignores SIGINT).
(cd "$work" && exec "$engine" run "$work/stop.scp" > "$work/stop.out" 2> "$work/stop.err") &
pid=$!
for _ in $(seq 200); do grep -q start "$work/stop.out" 2>/dev/null && break; sleep 0.1; done
kill -TERM $pid
wait $pid
printf 'loaded\ninit\nterminate\nfinal\nunloaded\n' | cmp -s - "$TW_TESTLIB_LOG"
check "the stop request calls terminate before the run releases its imports" $? "$(cat "$TW_TESTLIB_LOG")"

# DDE does not exist on Linux.
export TARNWICK_IMPORTS="$work/noimports"
run_script dde "Let>v=kept
DDERequest>Excel,Sheet1,R1C1,v,5
SOWriteLn>request: %v%
SOWriteLn>error: %LAST_ERROR%
DDEPoke>Excel,Sheet1,R1C1,data
SOWriteLn>end"
expect_lines dde "$work/dde.out" <<'CASES'
a request stores its failure value|request: DDE_SERVICE_INVALID
the error text|error: DDE is not available on this platform
CASES
ends_with dde
test "$(grep -c 'DDE is not available on this platform' "$work/dde.err")" -eq 2
check "both DDE commands report the error" $? "$(cat "$work/dde.err")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all library tests passed"
