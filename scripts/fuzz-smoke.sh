#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, replays the inputs kept in fuzz/regressions/<target>/,
# then fuzzes each target for a few seconds (default 20) from an empty corpus with a fixed seed,
# so that a run explores the same inputs on every machine (a faster machine only goes further).
# FUZZ_SEED changes the seed; FUZZ_KEEP_CORPUS=1 keeps and grows the corpus between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
seed=${FUZZ_SEED:-1}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNWICK_FUZZ=ON -DTARNWICK_TESTS=OFF >/dev/null
ninja -C build-fuzz -j"$(nproc)" fuzz_targets
status=0
for target in build-fuzz/fuzz/*_fuzz; do
  name=$(basename "$target")
  log=build-fuzz/$name.log
  kept=(fuzz/regressions/"$name"/*)
  if [ -e "${kept[0]}" ]; then
    echo "replaying ${#kept[@]} kept input(s) for $name"
    if ! "$target" -timeout=10 -rss_limit_mb=4096 "${kept[@]}" >"$log" 2>&1; then
      echo "$name FAILED on a kept input"; tail -40 "$log"; status=1; continue
    fi
  fi
  corpus=build-fuzz/corpus-$name
  [ "${FUZZ_KEEP_CORPUS:-0}" = 1 ] || rm -rf "$corpus"
  mkdir -p "$corpus"
  echo "fuzzing $name for ${seconds}s (seed $seed)"
  if ! "$target" -seed="$seed" -reload=0 -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=4096 -artifact_prefix=build-fuzz/ "$corpus" >"$log" 2>&1; then
    echo "$name FAILED"; tail -40 "$log"; status=1
  fi
done
[ $status -eq 0 ] && echo "fuzz targets: no crash, hang or leak"
exit $status
