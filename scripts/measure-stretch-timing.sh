#!/usr/bin/env bash
# Measures where a song's recording of clicks is heard against the chart's grid when it plays
# stretched to the tempo field, through a private JACK server with the dummy driver (256
# frames at 48 kHz): the trainer's own audio output recorded by a JACK client, each click
# placed on the chart by the play position the trainer judges by, at 50, 70, 100 and 150 %.
# The recording is written by the measuring program (an Ogg Vorbis file at 44.1 kHz, as songs
# come, and a WAV file at 48 kHz, which the stretcher takes unresampled).
#   scripts/measure-stretch-timing.sh [SPEED%...]
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=$(scripts/build-bench.sh stretch_timing)
SPEEDS=("$@")
if [ ${#SPEEDS[@]} -eq 0 ]; then
  SPEEDS=(50 70 100 150)
fi

export JACK_NO_AUDIO_RESERVATION=1
export JACK_DEFAULT_SERVER="tarvelo-stretch-timing-$$"
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >/tmp/"$JACK_DEFAULT_SERVER".log 2>&1 &
JACKD=$!
trap 'kill $JACKD 2>/dev/null; wait $JACKD 2>/dev/null || true' EXIT
sleep 1.5

status=0
"$BUILD/bin/stretch_timing" --format ogg --rate 44100 "${SPEEDS[@]}" || status=1
"$BUILD/bin/stretch_timing" --format wav --rate 48000 "${SPEEDS[@]}" || status=1
exit $status
