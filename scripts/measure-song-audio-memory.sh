#!/usr/bin/env bash
# Measures the memory of streaming a song's audio: a file of one minute and one of an hour
# (about 700 MB) are each written and streamed from start to end in a Release build; the largest
# resident memory of the two should be the same, as the file is read a block at a time.
#   scripts/measure-song-audio-memory.sh [LONG_MINUTES]
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=$(scripts/build-bench.sh song_stream_memory)

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
for minutes in 1 "${1:-60}"; do
  /usr/bin/time -v "$BUILD/bin/song_stream_memory" "$minutes" "$WORK" >"$WORK/out.txt" \
    2>"$WORK/time.txt"
  rss=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$WORK/time.txt")
  echo "$minutes min: $(cat "$WORK/out.txt"); largest resident memory ${rss} kB"
done
