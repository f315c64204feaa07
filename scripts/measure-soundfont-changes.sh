#!/usr/bin/env bash
# Measures resident memory over SoundFont changes: the built-in synthesizer, rendered to memory,
# changes its SoundFont 20 times between copies of the test SoundFont in a Release build. A
# replaced synthesizer is freed, so the memory should stay within 10 MB of the first load.
#   scripts/measure-soundfont-changes.sh [SOUNDFONT] [CHANGES]
set -euo pipefail
cd "$(dirname "$0")/.."

SOUNDFONT=${1:-/usr/share/sounds/sf2/TimGM6mb.sf2}
BUILD=$(scripts/build-bench.sh soundfont_changes)

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BUILD/bin/soundfont_changes" "$SOUNDFONT" "$WORK" "${2:-20}"
