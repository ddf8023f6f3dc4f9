# Wall-clock timing shared by the benchmarks; sourced after the caller has set $work (a scratch
# folder).

# seconds_of command...: the wall-clock seconds of one run; its standard output goes to
# $work/last.
seconds_of() {
  local s e
  s=$(date +%s.%N)
  "$@" > "$work/last"
  e=$(date +%s.%N)
  echo "$e - $s" | bc -l
}

# best_of N command...: the shortest of N runs, in seconds. The standard output of the shortest
# run is left in $work/best, that of the last run in $work/last.
best_of() {
  local n=$1 b="" t
  shift
  for _ in $(seq "$n"); do
    t=$(seconds_of "$@")
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc -l)" = 1 ]; then b=$t; cp "$work/last" "$work/best"; fi
  done
  echo "$b"
}
