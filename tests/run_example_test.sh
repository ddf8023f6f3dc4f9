#!/usr/bin/env bash
# Runs one example the way a reader would: in a copy of examples/ (so it may write files), first
# `tarnwick check` (it must print nothing and exit 0), then `tarnwick run`, comparing standard
# output with tests/examples/NAME.out and the exit code with NAME.code (default 0). NAME.args
# holds arguments after the script and NAME.opts options before it, one per line.
set -u
engine=$1
examples=$(cd "$2" && pwd)
rel=$3                      # the example's path below examples/, without .scp
expect=$(cd "$(dirname "$0")" && pwd)/examples/$rel
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$examples/." "$work/"
cd "$work/$(dirname "$rel")"
name=$(basename "$rel").scp

fail=0
check=$("$engine" check "$name" 2>&1)
code=$?
if [ $code -ne 0 ] || [ -n "$check" ]; then
  echo "tarnwick check $rel.scp: exit $code"; echo "$check"; fail=1
fi

opts=()
[ -f "$expect.opts" ] && while IFS= read -r l || [ -n "$l" ]; do [ -n "$l" ] && opts+=("$l"); done < "$expect.opts"
args=()
[ -f "$expect.args" ] && while IFS= read -r l || [ -n "$l" ]; do args+=("$l"); done < "$expect.args"

env -u DISPLAY LC_ALL=C.UTF-8 HOME="$work" XDG_CONFIG_HOME="$work/.config" \
  "$engine" run "${opts[@]}" "$name" "${args[@]}" >"$work/.stdout" 2>"$work/.stderr" </dev/null
code=$?
expected_code=0
[ -f "$expect.code" ] && expected_code=$(tr -d '[:space:]' < "$expect.code")
if [ "$code" != "$expected_code" ]; then echo "exit code $code, expected $expected_code"; fail=1; fi
if ! diff -u "$expect.out" "$work/.stdout"; then echo "standard output differs"; fail=1; fi
if [ $fail -ne 0 ]; then echo "--- standard error ---"; cat "$work/.stderr"; fi
exit $fail
