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
# Scripts of the engine run in the background while the test acts on their windows ($engine is
# the engine); `finish_script` waits for the last one started.
start_script() {  # start_script NAME [OPTIONS...]: runs $work/NAME.scp, output in NAME.out and NAME.err
  local name=$1; shift
  (cd "$work" && exec timeout 60 "$engine" run "$work/$name.scp" "$@" > "$work/$name.out" 2> "$work/$name.err") &
  script_pid=$!
  pids+=("$script_pid")
}
finish_script() { wait "$script_pid"; }
find_window() {  # find_window TITLE-REGEX: the window's id, waiting up to 20 s
  local id
  for _ in $(seq 1 200); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
