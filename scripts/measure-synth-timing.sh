#!/usr/bin/env bash
# Measures when the built-in synthesizer's notes are heard, from its own recorded audio output,
# each time through a private JACK server with the dummy driver at 48 kHz:
#   1. a dense song (wood block sixteenths at 120 BPM, 24 s) through the output scheduler into
#      "Tarvelo Synth", at 256 and at 1024 frames per period: onset deviation after the latency;
#   2. a virtual kit behind a capture driver (each stroke delivered a period after it was struck,
#      the port reporting that period) heard on the synthesizer through the trainer's own JACK
#      MIDI In, at 64 and at 256 frames: stroke to audio onset;
#   3. with two busy processes beside it, at 64 frames: the output scheduler's lateness to an
#      external JACK port beside a plain sender, and the song's onset deviation as in 1.
#   scripts/measure-synth-timing.sh
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=$(scripts/build-bench.sh synth_timing output_latency)

source scripts/jack-dummy-server.sh
BUSY=()
stop_busy() {
  for pid in "${BUSY[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  BUSY=()
}
trap 'stop_busy; stop_server' EXIT

# A measurement that lost notes says so and the others still run.
measure() {
  "$@" || echo "(not every note was heard: $*)"
}

for period in 256 1024; do
  echo "== song through Tarvelo Synth, $period frames per period at 48 kHz"
  start_server tarvelo-synth-timing "$period"
  measure "$BUILD/bin/synth_timing" song
done

for period in 64 256; do
  echo "== hear the kit, $period frames per period at 48 kHz"
  start_server tarvelo-synth-timing "$period"
  measure "$BUILD/bin/synth_timing" kit
done

echo "== under load: two busy processes, 64 frames per period at 48 kHz"
for _ in 1 2; do
  bash -c 'while :; do :; done' &
  BUSY+=($!)
done
start_server tarvelo-synth-timing 64
echo "-- output scheduler (real-time priority asked for) beside a plain sender"
measure "$BUILD/bin/output_latency" --realtime
echo "-- song through Tarvelo Synth"
measure "$BUILD/bin/synth_timing" song
stop_busy
