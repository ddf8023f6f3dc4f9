#!/usr/bin/env bash
# A program the script waits for (RP_WAIT=1) is part of the run: it ends when the run is stopped
# (SIGTERM, like the stop key) and when the engine dies without ending it (SIGKILL). A program
# the script only started outlives the engine.
#   tests/processes/waited_programs.sh TARNWICK
set -u
engine=$1
work=$(mktemp -d /tmp/tw-waited.XXXXXX)
left=()
cleanup() {
  for p in "${left[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
check() {  # check NAME CONDITION-EXIT-CODE MESSAGE
  if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAILED: $1: $3"; failures=$((failures + 1)); fi
}
# The processes running `sleep SECONDS` exactly (a number no other test uses).
sleepers() { pgrep -x -f "sleep $1" || true; }
gone_within() {  # gone_within SECONDS-ARG TENTHS
  for _ in $(seq 1 "$2"); do [ -z "$(sleepers "$1")" ] && return 0; sleep 0.1; done
  return 1
}

for how in TERM KILL; do
  n="777$((RANDOM % 100)).$$"
  printf '%s\n' "Let>RP_WAIT=1" "SOWriteLn>start" "Run>sleep $n" "SOWriteLn>after" > "$work/$how.scp"
  (cd "$work" && exec "$engine" run "$work/$how.scp" > "$work/$how.out" 2> "$work/$how.err") &
  pid=$!
  for _ in $(seq 1 100); do [ -n "$(sleepers "$n")" ] && break; sleep 0.05; done
  started=$(sleepers "$n")
  left+=($started)
  [ -n "$started" ]; check "the waited program runs ($how)" $? "no sleep $n"
  kill -"$how" "$pid"
  wait "$pid" 2>/dev/null
  gone_within "$n" 50; check "SIG$how of the engine ends the program it waits for" $? "still running: $(sleepers "$n")"
done

# Not waited for: the program is the person's, and stays.
n="778$((RANDOM % 100)).$$"
printf '%s\n' "Let>RP_WAIT=0" "Run>sleep $n" "SOWriteLn>started" "Wait>30" > "$work/free.scp"
(cd "$work" && exec "$engine" run "$work/free.scp" > "$work/free.out" 2> "$work/free.err") &
pid=$!
for _ in $(seq 1 100); do grep -q started "$work/free.out" && break; sleep 0.05; done
kill -TERM "$pid"; wait "$pid" 2>/dev/null
sleep 0.3
started=$(sleepers "$n")
left+=($started)
[ -n "$started" ]; check "a program started without waiting outlives the engine" $? "sleep $n is gone"

[ "$failures" -eq 0 ]
