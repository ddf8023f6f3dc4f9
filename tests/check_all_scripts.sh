#!/usr/bin/env bash
# `tarnwick check` on every script below tests/ and examples/: none may report anything, except
# the scripts listed in check_exceptions.txt, which test odd lines on purpose. Each is checked
# from its own folder, as a person would run it.
set -u
engine=$1
root=$(cd "$2" && pwd)
exceptions=$(dirname "$0")/check_exceptions.txt
fail=0
declare -A allowed
while IFS='|' read -r path kind reason || [ -n "$path" ]; do
  case "$path" in ''|'#'*) continue ;; esac
  allowed[$path]=$kind
done < "$exceptions"
while IFS= read -r script; do
  rel=${script#"$root"/}
  out=$(cd "$(dirname "$script")" && "$engine" check "$(basename "$script")" 2>&1)
  code=$?
  kind=${allowed[$rel]:-}
  case "$kind" in
    '') if [ $code -ne 0 ] || [ -n "$out" ]; then echo "== $rel (exit $code)"; echo "$out"; fail=1; fi ;;
    warnings) if [ $code -ne 0 ]; then echo "== $rel: errors where only warnings are expected"; echo "$out"; fail=1; fi ;;
    errors) if [ $code -ne 1 ]; then echo "== $rel: listed as holding errors, but exit $code"; echo "$out"; fail=1; fi ;;
    *) echo "== $rel: unknown kind '$kind' in check_exceptions.txt"; fail=1 ;;
  esac
  unset "allowed[$rel]"
done < <(find "$root/tests" "$root/examples" -name '*.scp' | sort)
for stale in "${!allowed[@]}"; do echo "== $stale is listed in check_exceptions.txt but does not exist"; fail=1; done
exit $fail
