#!/usr/bin/env bash
# Builds the programs and starts the trainer, or the groove generator with: run.sh groovegen
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

BUILD=${TARVELO_RUN_BUILD:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF -DTARVELO_BENCH=OFF >/dev/null
cmake --build "$BUILD"

program=${1:-trainer}
case "$program" in
  trainer|groovegen) exec "$BUILD/bin/$program" ;;
  *) echo "usage: scripts/run.sh [trainer|groovegen]" >&2; exit 2 ;;
esac
