#!/usr/bin/env bash
# Measures the peak resident memory of a very large song folder in a Release build: a notes.mid
# of 10.5 million Expert notes (about 60 MiB), one of as many notes over the four difficulties,
# a notes.chart of 63 MB and the first notes.mid as a MIDI song of its own, written at run time,
# each printed by `tarvelo-cli chart FOLDER` and loaded as the trainer loads a chosen song
# (bench/song_memory.cpp). Prints each file's size, the largest resident memory, its ratio to
# the file size and the time taken.
#   scripts/measure-song-memory.sh
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=$(scripts/build-bench.sh song_memory tarvelo-cli)

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BUILD/bin/song_memory" write "$WORK"

measure() { # LABEL FILE OUTPUT COMMAND...
  local label=$1 file=$2 output=$3
  shift 3
  /usr/bin/time -v "$@" >"$output" 2>"$WORK/time.txt" || {
    cat "$WORK/time.txt" >&2
    exit 1
  }
  local rss wall bytes
  rss=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$WORK/time.txt")
  wall=$(awk '/Elapsed \(wall clock\)/ {print $NF}' "$WORK/time.txt")
  bytes=$(stat -c %s "$file")
  local name
  name=$(basename "$file")
  if [ "$name" != dense.mid ]; then
    name=$(basename "$(dirname "$file")")
  fi
  awk -v l="$label" -v f="$name" -v b="$bytes" -v r="$rss" -v w="$wall" \
    'BEGIN { printf "%-18s %-22s file %5.1f MB  peak %7.1f MB  %5.1fx  %s", l, f, b / 1e6,
             r * 1024 / 1e6, r * 1024 / b, w }'
  if [ "$label" = "trainer load" ]; then
    printf '  (%s)' "$(cat "$WORK/out.txt")"
  fi
  echo
}

for song in dense-mid four-difficulties-mid dense-chart dense.mid; do
  song="$WORK/$song"
  file=$song
  if [ -d "$song" ]; then
    file=$(ls "$song"/notes.*)
  fi
  measure "tarvelo-cli chart" "$file" /dev/null "$BUILD/bin/tarvelo-cli" chart "$song"
  measure "trainer load" "$file" "$WORK/out.txt" "$BUILD/bin/song_memory" load "$song"
done
