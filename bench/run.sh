#!/usr/bin/env bash
# Builds a release engine and runs every benchmark in this folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
command -v bc >/dev/null || { apt-get install -y -qq bc >/dev/null; }
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF >/dev/null
ninja -C build-release tarnwick windows_bench bench_type_text keylog_client screen_bench
for b in bench/*.sh; do
  [ "$(basename "$b")" = run.sh ] && continue
  echo "== $(basename "$b" .sh)"
  bash "$b" build-release/tarnwick
done
