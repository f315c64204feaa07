#!/usr/bin/env bash
# Builds measuring programs in the Release build of the benchmarks (TARVELO_BENCH_BUILD, by
# default build-bench) and prints that build's folder.
#   scripts/bench-build.sh TARGET...
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh >&2
BUILD=${TARVELO_BENCH_BUILD:-build-bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DTARVELO_GUI=OFF -DTARVELO_BENCH=ON >/dev/null
cmake --build "$BUILD" --target "$@" >/dev/null
echo "$BUILD"
