# Shared by the end-to-end desktop scripts: a work folder removed on exit with the processes
# started into `pids`, and `check`, which counts failures. Source it with the work folder's name:
#   . "$(dirname "$0")/script_checks.sh" tw-NAME
work=$(mktemp -d "/tmp/$1.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
check() {  # check NAME CONDITION-EXIT-CODE MESSAGE
  if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAILED: $1: $3"; failures=$((failures + 1)); fi
}
