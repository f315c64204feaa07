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

export JACK_NO_AUDIO_RESERVATION=1
JACKD=
stop_server() {
  if [ -n "$JACKD" ]; then
    kill "$JACKD" 2>/dev/null || true
    wait "$JACKD" 2>/dev/null || true
    JACKD=
  fi
}
trap 'stop_server' EXIT

start_server() { # PERIOD
  stop_server
  export JACK_DEFAULT_SERVER="tarvelo-metronome-timing-$$-$1"
  jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p "$1" >/tmp/"$JACK_DEFAULT_SERVER".log 2>&1 &
  JACKD=$!
  sleep 1.5
}

STATUS=0
for period in 64 256 1024; do
  echo "== metronome through Tarvelo Synth, $period frames per period at 48 kHz"
  start_server "$period"
  "$BUILD/bin/synth_timing" metronome || STATUS=1
done
exit $STATUS
