#!/usr/bin/env bash
# The arithmetic and comparison grid: Add, Sub, Let's sums and differences, and If (=, <, >,
# <>) over every pair of awkward values (signs, leading zeros, 15- and 16-digit numbers,
# exponents, decimals, hexadecimal, dates, empty and blank texts, references), in straight
# code and in a subroutine with local variables. The engine's standard output, standard error and exit code must equal, byte for
# byte, the files recorded next to this script by an engine from before the number fast paths.
#   arith_grid.sh ENGINE           compare
#   arith_grid.sh ENGINE --write   record ENGINE's answers as the expected files
set -u
engine=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
mode=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

values=(
  0 -0 +0 5 -5 +5 007 -007 1 -1 10
  999999999999999 -999999999999999 100000000000000 1000000000000000 -1000000000000000
  9999999999999999 123456789012345 1e15 1E16 2e3
  1.5 -2.25 0.1 .5 5. 12345678901234.5
  '$FF' 0x10 x1A
  01/31/2024 2024-01-31 2024-12-31
  '' ' ' ' 5' '5 ' abc 5abc w '%w%'
)
amounts=(0 -0 1 -1 +5 007 999999999999999 1000000000000000 1e15 1.5 -2.25 '$FF' 0x10 '' ' 7' w '%w%' 1,5)

{
  echo "Let>w=7"
  echo "Let>big=999999999999999"
  n=0
  for a in "${values[@]}"; do
    for b in "${amounts[@]}"; do
      n=$((n + 1))
      echo "Let>v=$a"
      echo "Add>v,$b"
      echo "SOWriteLn>$n add [%v%]"
      echo "Let>v=$a"
      echo "Sub>v,$b"
      echo "SOWriteLn>$n sub [%v%]"
      echo "Let>x=$a"
      echo "Let>y=$b"
      echo "Let>v=x+y"
      echo "Let>u=%x%-%y%"
      echo "Let>t=$a-$b"
      echo "SOWriteLn>$n let [%v%] [%u%] [%t%]"
    done
  done
  for a in "${values[@]}"; do
    for b in "${values[@]}"; do
      n=$((n + 1))
      echo "Let>x=$a"
      echo "Let>y=$b"
      o=0
      for op in '=' '<' '>' '<>'; do
        o=$((o + 1))
        # Literal operands, then references, jumping to labels or calling subroutines.
        echo "If>$a$op$b,Yes$n.$o,No$n.$o"
        echo "SOWriteLn>$n fell through"
        echo "Label>Yes$n.$o"
        echo "SOWriteLn>$n [$a]$op[$b] yes"
        echo "Goto>Next$n.$o"
        echo "Label>No$n.$o"
        echo "SOWriteLn>$n [$a]$op[$b] no"
        echo "Label>Next$n.$o"
        echo "If>%x%$op%y%,IsTrue,IsFalse"
        echo "If>%x%$op%y%"
        echo "SOWriteLn>$n block yes"
        echo "Else"
        echo "SOWriteLn>$n block no"
        echo "Endif"
      done
    done
  done
  # Counting in a subroutine, with local and global variables, to a 15-digit bound and past it.
  echo "Let>c=999999999999990"
  echo "GoSub>Count,c"
  echo "Let>LOCALVARS=1"
  echo "GoSub>Count,c"
  echo "Let>LOCALVARS=0"
  echo "Let>c=-3"
  echo "GoSub>Count,c"
  echo "Add>%c%,1"
  echo "SOWriteLn>percent name [%c%] [%-2%]"
  echo "Let>IGNORESPACES=1"
  echo "Let>v = 41 "
  echo "Add> v , 1 "
  echo "SOWriteLn>ignoring spaces [%v%]"
  echo "If> %v% = 42 ,Spaced"
  echo "Let>IGNORESPACES=0"
  echo "Let>v=5"
  echo "Add>v"
  echo "Sub>v,"
  echo "SOWriteLn>one field [%v%]"
  echo "If>%v%=5"
  echo "If>5"
  echo "SOWriteLn>missing operator"
  echo "Endif"
  echo "Goto>TheEnd"
  echo "SRT>IsTrue"
  echo "SOWriteLn>  sub yes"
  echo "END>IsTrue"
  echo "SRT>IsFalse"
  echo "SOWriteLn>  sub no"
  echo "END>IsFalse"
  echo "SRT>Spaced"
  echo "SOWriteLn>  spaced yes"
  echo "END>Spaced"
  echo "SRT>Count"
  echo "Let>k=0"
  echo "Let>c=%Count_var_1%"
  echo "Label>Again"
  echo "Add>c,3"
  echo "Add>k,1"
  echo "SOWriteLn>  count [%c%] [%k%]"
  echo "If>k<6,Again"
  echo "END>Count"
  echo "Label>TheEnd"
  echo "SOWriteLn>end"
} > "$work/grid.scp"

cd "$work"
env -u DISPLAY LC_ALL=C.UTF-8 HOME="$work" XDG_CONFIG_HOME="$work/config" \
  timeout 300 "$engine" run grid.scp ${TW_EXTRA_ARGUMENT:+"$TW_EXTRA_ARGUMENT"} >"$work/out" 2>"$work/err" </dev/null
echo $? > "$work/code"

if [ "$mode" = --write ]; then
  cp "$work/out" "$here/arith_grid.out"
  cp "$work/err" "$here/arith_grid.err"
  cp "$work/code" "$here/arith_grid.code"
  exit 0
fi
fail=0
for part in out err code; do
  if ! cmp -s "$here/arith_grid.$part" "$work/$part"; then
    echo "grid: $part differs from the recorded answers"
    diff "$here/arith_grid.$part" "$work/$part" | head -40
    fail=1
  fi
done
exit $fail
