#!/usr/bin/env bash
# The whole test suite from a fresh clone: installs what it needs, builds with AddressSanitizer
# and UndefinedBehaviorSanitizer, runs every CTest test, then runs each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The compiler cache serves every clone on this machine alike: paths below the clone are hashed
# relative to it, and the working folder of a debug build is left out.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
jobs=$(nproc)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON >/dev/null
ninja -C build-test -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-test && ctest -j"$jobs" --output-on-failure --timeout 300)
bash scripts/fuzz-smoke.sh "${FUZZ_SECONDS:-20}"
