#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a few seconds (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNWICK_FUZZ=ON -DTARNWICK_TESTS=OFF >/dev/null
ninja -C build-fuzz -j"$(nproc)" fuzz_targets
status=0
for target in build-fuzz/fuzz/*_fuzz; do
  name=$(basename "$target")
  corpus=build-fuzz/corpus-$name
  mkdir -p "$corpus"
  echo "fuzzing $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 "$corpus" \
       > "build-fuzz/$name.log" 2>&1; then
    echo "$name FAILED"; tail -40 "build-fuzz/$name.log"; status=1
  fi
done
[ $status -eq 0 ] && echo "fuzz targets: no crash, hang or leak"
exit $status
