#!/usr/bin/env bash
# Builds the named targets in the Release build of the measuring programs (build-bench, or
# $TARVELO_BENCH_BUILD) and prints that folder: what the measuring scripts share.
#   BUILD=$(scripts/build-bench.sh TARGET...)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh >&2
BUILD=${TARVELO_BENCH_BUILD:-build-bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DTARVELO_GUI=OFF -DTARVELO_BENCH=ON >/dev/null
cmake --build "$BUILD" --target "$@" >/dev/null
echo "$BUILD"
