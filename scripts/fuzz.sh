#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS seconds (default 60):
#   scripts/fuzz.sh [SECONDS [AREA...]]     (areas: the names of fuzz/*.cmake; default all)
# Findings (crash-*, timeout-*, oom-* files) and logs land in $BUILD/fuzz-out/<target>/.
#
# TARVELO_FUZZ_FORK=N runs each target in libFuzzer's fork mode with N worker processes: a
# worker that crashes, hangs or runs out of memory is a finding that ends the target's run, as
# in the default mode, but the run survives what would otherwise kill the fuzzer itself.
# TARVELO_FUZZ_PARALLEL=K runs K targets at a time (each with its N workers).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

SECONDS_EACH=${1:-60}
shift || true
AREAS=("$@")
BUILD=${TARVELO_FUZZ_BUILD:-build-fuzz}
# Leaks inside the libraries (libsndfile's Ogg Vorbis reader on a damaged file) are not ours:
# the same suppressions as the tests'.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
CORPUS_DIR=${TARVELO_CORPUS_DIR:-$ROOT/tests/midi-corpus}
# Longer seeds are cut to this length; short inputs keep the runs fast.
MAX_LEN=${TARVELO_FUZZ_MAX_LEN:-16384}
FORK=${TARVELO_FUZZ_FORK:-0}
# The history target writes and syncs real files for every input. On a busy disk a sync can
# take longer than the timeout and be reported as a hang; in memory (tmpfs) it costs nothing.
if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then
  export TMPDIR=/dev/shm
fi
PARALLEL=${TARVELO_FUZZ_PARALLEL:-1}

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVELO_FUZZ=ON -DTARVELO_GUI=OFF -DBUILD_TESTING=OFF -DTARVELO_BENCH=OFF >/dev/null

# Seed folders per area: the MIDI corpus (good and bad files) and the fixtures.
seeds_for() {
  case "$1" in
    smf) echo "$CORPUS_DIR" "$CORPUS_DIR/bad" "$ROOT/tests/fixtures/chart" ;;
    audio)
      # Sound files are made, not shipped.
      mkdir -p "$BUILD/fuzz-seeds/audio"
      "$BUILD/bin/audio_fuzz_seeds" "$BUILD/fuzz-seeds/audio"
      echo "$BUILD/fuzz-seeds/audio" ;;
    musicxml) echo "$ROOT/tests/fixtures/musicxml" "$ROOT/tests/fixtures/notation" ;;
    *) echo "$ROOT/tests/fixtures/$1" ;;
  esac
}

selected=()
for cmake_file in fuzz/*.cmake; do
  area=$(basename "$cmake_file" .cmake)
  if [[ ${#AREAS[@]} -gt 0 && " ${AREAS[*]} " != *" $area "* ]]; then
    continue
  fi
  selected+=("$area")
done

# Everything is built before the first run starts, so that parallel runs share no build step.
targets=()
for area in "${selected[@]}"; do
  targets+=("${area}_fuzz")
  [[ $area == audio ]] && targets+=(audio_fuzz_seeds)
done
cmake --build "$BUILD" --target "${targets[@]}" -- -j2

# Runs one area's target; its summary goes to $out/summary, its exit status is the verdict.
run_area() {
  local area=$1 target=${1}_fuzz
  local out=$BUILD/fuzz-out/$target
  mkdir -p "$out/corpus"
  local args=(-max_total_time="$SECONDS_EACH" -max_len="$MAX_LEN" -timeout=1 -rss_limit_mb=2048
              -malloc_limit_mb=512 -print_final_stats=1 -artifact_prefix="$out/")
  if [[ $FORK -gt 0 ]]; then
    args+=(-fork="$FORK" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
  fi
  if [[ -f fuzz/$area.dict ]]; then
    args+=(-dict="fuzz/$area.dict")
  fi
  local seeds=() dir
  for dir in $(seeds_for "$area"); do
    [[ -d $dir ]] && seeds+=("$dir")
  done
  local start=$SECONDS status=0
  "$BUILD/bin/$target" "${args[@]}" "$out/corpus" "${seeds[@]}" >"$out/fuzz.log" 2>&1 || status=$?
  {
    echo "== $target: $((SECONDS - start)) s (log: $out/fuzz.log)"
    [[ $status -ne 0 ]] && echo "   FINDING: see $out/fuzz.log"
    # The plain mode ends with DONE and its stats; the fork mode prints a line per job.
    grep -E '^#[0-9]+[[:space:]]+(DONE|INITED)|stat::number_of_executed_units|stat::peak_rss_mb' \
      "$out/fuzz.log" | sed 's/^/   /' || true
    if [[ $FORK -gt 0 ]]; then
      grep -E '^#[0-9]+: cov:' "$out/fuzz.log" | tail -1 | sed 's/^/   last: /' || true
    fi
  } >"$out/summary"
  return $status
}

status=0
pids=()
areas_running=()
wait_one() {
  wait "${pids[0]}" || status=1
  cat "$BUILD/fuzz-out/${areas_running[0]}_fuzz/summary"
  pids=("${pids[@]:1}")
  areas_running=("${areas_running[@]:1}")
}
for area in "${selected[@]}"; do
  echo "-- $area for ${SECONDS_EACH}s"
  run_area "$area" &
  pids+=($!)
  areas_running+=("$area")
  if [[ ${#pids[@]} -ge $PARALLEL ]]; then
    wait_one
  fi
done
while [[ ${#pids[@]} -gt 0 ]]; do
  wait_one
done
exit $status
