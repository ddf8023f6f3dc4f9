# Shared by the FTP and telnet tests: `check`, which counts failures, and running a script and
# looking for its lines. Source it after setting `engine` and `work`.
failures=0
check() {  # check NAME CONDITION-EXIT-CODE MESSAGE
  if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAILED: $1: $3"; failures=$((failures + 1)); fi
}
run_script() {  # run_script NAME TEXT: output in $work/NAME.out (CR removed), standard error in NAME.err
  printf '%s\n' "$2" > "$work/$1.scp"
  (cd "$work" && timeout 120 "$engine" run "$work/$1.scp" 2> "$work/$1.err" | tr -d '\r' > "$work/$1.out")
}
expect_lines() {  # expect_lines NAME: every "label|expected line" from stdin is in NAME.out
  local label line
  while IFS='|' read -r label line; do
    [ -z "$label" ] && continue
    grep -qxF -- "$line" "$work/$1.out"; check "$label" $? "no line '$line' in: $(cat "$work/$1.out")"
  done
}
