#!/usr/bin/env bash
# Measures how long the trainer takes to say that the kit cannot be heard where no audio output
# opens: the trainer starts offscreen in a folder of its own with "Hear the kit" kept on (it is
# switched on at start-up as from the menu), and the time from its start to its console line
# "The kit cannot be heard: ..." is printed, run by run, with the whole line. Where an audio
# output does open it says so instead. Run it where no JACK server, sound server or sound card
# answers (a container).
#   scripts/measure-hear-the-kit-refusal.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh >&2
BUILD=${TARVELO_MEASURE_BUILD:-build-measure}
# A build folder given that is already configured is used as it is.
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DTARVELO_BENCH=OFF >/dev/null
fi
cmake --build "$BUILD" --target trainer >/dev/null

RUNS=${1:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A folder of its own: the trainer keeps its settings and songs beside the executable.
cp "$BUILD/bin/trainer" "$work/"
cp -r "$BUILD/bin/icons" "$work/"

for ((run = 1; run <= RUNS; run++)); do
  rm -f "$work"/Tarvelo*.json
  echo '{"hear_the_kit": true}' >"$work/Tarvelo-prefs.json"
  out="$work/out.txt"
  : >"$out"
  start=$(date +%s.%N)
  QT_QPA_PLATFORM=offscreen "$work/trainer" >"$out" 2>/dev/null &
  pid=$!
  said=""
  # At most 60 s: a wait longer than that is what this measures, not a hang to sit out.
  for ((i = 0; i < 6000; i++)); do
    if said=$(grep -m1 -E '^(The kit cannot be heard|Tarvelo Synth sounds through)' "$out"); then
      break
    fi
    sleep 0.01
  done
  end=$(date +%s.%N)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  printf 'run %d: %.2f s  %s\n' "$run" "$(echo "$end - $start" | bc)" "${said:-(nothing said in 60 s)}"
done
