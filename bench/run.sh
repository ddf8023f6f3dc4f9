#!/usr/bin/env bash
# Builds a release engine and runs every benchmark in this folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# What only the benchmarks compare against (the tests do not need it).
for p in bc python3-opencv valgrind; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$p" >/dev/null
done
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF >/dev/null
ninja -C build-release tarnwick windows_bench bench_type_text keylog_client screen_bench
for b in bench/*.sh; do
  [ "$(basename "$b")" = run.sh ] && continue
  echo "== $(basename "$b" .sh)"
  bash "$b" build-release/tarnwick
done
