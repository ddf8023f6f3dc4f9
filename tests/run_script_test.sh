#!/usr/bin/env bash
# Runs one script test: tarnwick run NAME.scp in a fresh working folder, then compares standard
# output with NAME.out, the exit code with NAME.code (default 0), and checks that standard error
# contains every line of NAME.err. NAME.args holds extra command-line arguments, one per line;
# TW_EXTRA_ARGUMENT, when set, is passed after them. NAME.opts holds options of `tarnwick run`
# (they go before the script), one per line, with {dir} standing for the script's folder.
set -u
engine=$1
script=$2
base=${script%.scp}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

opts=()
if [ -f "$base.opts" ]; then
  dir=$(cd "$(dirname "$script")" && pwd)
  while IFS= read -r line || [ -n "$line" ]; do
    [ -n "$line" ] && opts+=("${line//\{dir\}/$dir}")
  done < "$base.opts"
fi

args=()
if [ -f "$base.args" ]; then
  while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done < "$base.args"
fi

[ -n "${TW_EXTRA_ARGUMENT:-}" ] && args+=("$TW_EXTRA_ARGUMENT")

cd "$work"
env -u DISPLAY LC_ALL=C.UTF-8 TW_TEST_TMP="$work" XDG_CONFIG_HOME="$work/config" HOME="$work" \
  "$engine" run "${opts[@]}" "$script" "${args[@]}" >"$work/stdout" 2>"$work/stderr" </dev/null
code=$?

fail=0
expected_code=0
[ -f "$base.code" ] && expected_code=$(tr -d '[:space:]' < "$base.code")
if [ "$code" != "$expected_code" ]; then
  echo "exit code $code, expected $expected_code"; fail=1
fi
if [ -f "$base.out" ]; then
  if ! diff -u "$base.out" "$work/stdout"; then echo "standard output differs"; fail=1; fi
fi
if [ -f "$base.err" ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    [ -z "$line" ] && continue
    if ! grep -qF -- "$line" "$work/stderr"; then echo "standard error lacks: $line"; fail=1; fi
  done < "$base.err"
fi
if [ $fail -ne 0 ]; then
  echo "--- standard error ---"; cat "$work/stderr"
fi
exit $fail
