#!/usr/bin/env bash
# Measures how exactly the trainer times a drum kit that comes through JACK: a virtual kit strikes
# 40 times, each exactly on its note, at its frame, through a private JACK server with the dummy
# driver at 256 frames per period (48 kHz); the trainer judges the strokes and prints the mean
# and spread per lane as the Timing window shows them, once with the strokes stamped at their
# frames and once, for comparison, stamped as they arrive.
#   scripts/measure-kit-timing.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh >&2
BUILD=${TARVELO_MEASURE_BUILD:-build-measure}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
  -DTARVELO_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target midi_io_jack_test >/dev/null

export JACK_NO_AUDIO_RESERVATION=1
RUNS=${1:-1}
for ((run = 1; run <= RUNS; run++)); do
  echo "== run $run (jackd dummy, 256 frames at 48 kHz = 5.33 ms per period)"
  "$BUILD/bin/midi_io_jack_test" --gtest_also_run_disabled_tests \
    --gtest_filter='JackKitMeasure.*' | grep -E '^(stamped|  )'
done
