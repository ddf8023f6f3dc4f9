#!/usr/bin/env bash
# Sets up, builds the engine and runs the example script.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF >/dev/null
ninja -C build tarnwick
./build/tarnwick run examples/hello.scp /name=World
