#!/usr/bin/env bash
# Measures how exactly the trainer times a drum kit that comes through JACK: a virtual kit behind
# a capture driver strikes 40 times, each exactly on its note, and delivers each stroke in the
# period after it, at its frame, reporting that period as its port's capture latency, through a
# private JACK server with the dummy driver at 256 and at 1024 frames per period (48 kHz); the
# trainer judges the strokes and prints the mean and spread per lane as the Timing window shows
# them, once with the strokes stamped at their frames less the capture latency and once, for
# comparison, stamped as they arrive.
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
  for period in 256 1024; do
    echo "== run $run (jackd dummy, $period frames at 48 kHz =" \
      "$(awk "BEGIN { printf \"%.2f\", $period / 48 }") ms per period)"
    "$BUILD/bin/midi_io_jack_test" --gtest_also_run_disabled_tests \
      --gtest_filter="Period/JackKitMeasure.*/$period" | grep -E '^(stamped|  )'
  done
done
