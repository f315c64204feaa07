#!/usr/bin/env bash
# Measures where the metronome's clicks are heard against the beat grid, from the built-in
# synthesizer's own recorded audio output, through a private JACK server with the dummy driver
# at 48 kHz: eighths at a Tempo % of 70 over a tempo map that changes, with "Click only", at
# 64, 256 and 1024 frames per period. Each click should be heard within 0.7 ms of its beat once
# the synthesizer's constant latency is taken off.
#   scripts/measure-metronome-timing.sh
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=$(scripts/build-bench.sh synth_timing)

source scripts/jack-dummy-server.sh
trap 'stop_server' EXIT

STATUS=0
for period in 64 256 1024; do
  echo "== metronome through Tarvelo Synth, $period frames per period at 48 kHz"
  start_server tarvelo-metronome-timing "$period"
  "$BUILD/bin/synth_timing" metronome || STATUS=1
done
exit $STATUS
