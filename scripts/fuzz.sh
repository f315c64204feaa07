#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS seconds (default 60):
#   scripts/fuzz.sh [SECONDS [AREA...]]     (areas: the names of fuzz/*.cmake; default all)
# Findings (crash-*, timeout-*, oom-* files) and logs land in $BUILD/fuzz-out/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

SECONDS_EACH=${1:-60}
shift || true
AREAS=("$@")
BUILD=${TARVELO_FUZZ_BUILD:-build-fuzz}
CORPUS_DIR=${TARVELO_CORPUS_DIR:-$ROOT/tests/midi-corpus}
# Longer seeds are cut to this length; short inputs keep the runs fast.
MAX_LEN=${TARVELO_FUZZ_MAX_LEN:-16384}

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVELO_FUZZ=ON -DTARVELO_GUI=OFF -DBUILD_TESTING=OFF -DTARVELO_BENCH=OFF >/dev/null

# Seed folders per area: the MIDI corpus (good and bad files) and the fixtures.
seeds_for() {
  case "$1" in
    smf) echo "$CORPUS_DIR" "$CORPUS_DIR/bad" "$ROOT/tests/fixtures/chart" ;;
    audio)
      # Sound files are made, not shipped.
      mkdir -p "$BUILD/fuzz-seeds/audio"
      cmake --build "$BUILD" --target audio_fuzz_seeds >/dev/null
      "$BUILD/bin/audio_fuzz_seeds" "$BUILD/fuzz-seeds/audio"
      echo "$BUILD/fuzz-seeds/audio" ;;
    *) echo "$ROOT/tests/fixtures/$1" ;;
  esac
}

status=0
for cmake_file in fuzz/*.cmake; do
  area=$(basename "$cmake_file" .cmake)
  if [[ ${#AREAS[@]} -gt 0 && " ${AREAS[*]} " != *" $area "* ]]; then
    continue
  fi
  target=${area}_fuzz
  cmake --build "$BUILD" --target "$target" -- -j2
  out=$BUILD/fuzz-out/$target
  mkdir -p "$out/corpus"
  args=(-max_total_time="$SECONDS_EACH" -max_len="$MAX_LEN" -timeout=1 -rss_limit_mb=2048 -malloc_limit_mb=512
        -print_final_stats=1 -artifact_prefix="$out/")
  if [[ -f fuzz/$area.dict ]]; then
    args+=(-dict="fuzz/$area.dict")
  fi
  seeds=()
  for dir in $(seeds_for "$area"); do
    [[ -d $dir ]] && seeds+=("$dir")
  done
  echo "== $target for ${SECONDS_EACH}s (log: $out/fuzz.log)"
  if ! "$BUILD/bin/$target" "${args[@]}" "$out/corpus" "${seeds[@]}" >"$out/fuzz.log" 2>&1; then
    echo "   FINDING: see $out/fuzz.log"
    status=1
  fi
  grep -E '^#[0-9]+[[:space:]]+(DONE|INITED)|stat::number_of_executed_units|stat::peak_rss_mb' "$out/fuzz.log" |
    sed 's/^/   /' || true
done
exit $status
