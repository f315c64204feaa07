#!/usr/bin/env bash
# Measures how late the song reaches the synthesizer: starts a private JACK server with the dummy
# driver (64 frames at 48 kHz), builds the measuring program in a Release build and runs the
# trainer's output scheduler (over its own JACK ports and over RtMidi's), the old 16 ms
# frame-loop sending and a plain sender side by side; then what arrives of bursts larger than a
# JACK cycle's MIDI buffer, through either kind of port.
#   scripts/measure-output-latency.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=$(scripts/build-bench.sh output_latency output_burst)

RUNS=${1:-1}
export JACK_DEFAULT_SERVER="tarvelo-latency-$$"
export JACK_NO_AUDIO_RESERVATION=1
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 64 >/tmp/"$JACK_DEFAULT_SERVER".log 2>&1 &
JACKD=$!
trap 'kill $JACKD 2>/dev/null; wait $JACKD 2>/dev/null || true' EXIT
sleep 1.5
for ((run = 1; run <= RUNS; run++)); do
  echo "== run $run (jackd dummy, 64 frames at 48 kHz = 1.33 ms per period)"
  "$BUILD/bin/output_latency"
  "$BUILD/bin/output_burst"
done
