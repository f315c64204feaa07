#!/usr/bin/env bash
# Makes the song library the song index is measured over: 10,000 chart folders (song.ini and
# notes.chart, in packs of 100 folders two levels deep) and 2,000 General MIDI files.
#   scripts/make-song-library.sh [DIR]    (default: the temporary folder's tarvelo-bench-library)
# Prints the song folder. A library made before in DIR is kept.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=$(scripts/build-bench.sh bench_library_index)
export TARVELO_LIBRARY_DIR=${1:-${TMPDIR:-/tmp}/tarvelo-bench-library}
"$BUILD/bin/bench_library_index" --benchmark_filter='BM_MakeLibrary' >&2
echo "$TARVELO_LIBRARY_DIR/songs"
