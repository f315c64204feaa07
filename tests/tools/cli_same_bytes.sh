#!/usr/bin/env bash
# tarvelo-cli.exe under Wine against the Linux tarvelo-cli, byte for byte:
# - `chart` on every corpus file and on the text-form rhythm-game chart fixtures: the same
#   standard output, error output and exit status;
# - seeded grooves written by an .exe that stands in a folder whose path is not ASCII, into the
#   song folder beside it (the folder rule on Windows): the same file, the same tempo, the path
#   reported in UTF-8; and the chart of that file, named by its non-ASCII path;
# - `groove --out` to a non-ASCII file name, and to a device name, which is refused;
# - `notation --musicxml` on a few corpus files, a compressed MusicXML score and a song folder:
#   the same score file, output and exit status.
#
#   cli_same_bytes.sh WINE WINDOWS_CLI LINUX_CLI SOURCE_DIR WORK_DIR
set -uo pipefail

WINE=$1
WINDOWS_CLI=$(realpath "$2")
LINUX_CLI=$(realpath "$3")
SOURCE_DIR=$(realpath "$4")
WORK=$(realpath -m "$5")

# Wine maps the build machine's file names through the locale: it must be a UTF-8 one.
export LC_ALL=C.UTF-8

rm -rf "$WORK"
mkdir -p "$WORK/linux"
cd "$WORK"

passed=0
failed=0
ok() { passed=$((passed + 1)); }
fail() {
  failed=$((failed + 1))
  echo "FAILED: $*"
}

# Runs one command line on both builds; $1 names the check, the rest are the arguments.
# Leaves linux.out, linux.err, win.out, win.err and the statuses.
both() {
  local what=$1
  shift
  "$LINUX_CLI" "$@" >linux.out 2>linux.err
  linux_status=$?
  "$WINE" "$WINDOWS_CLI" "$@" >win.out 2>win.err
  win_status=$?
  if [ "$linux_status" = "$win_status" ] && cmp -s linux.out win.out && cmp -s linux.err win.err; then
    ok
  else
    fail "$what: status $linux_status / $win_status"
    diff <(head -c 2000 linux.out; echo; cat linux.err) <(head -c 2000 win.out; echo; cat win.err) | head -20
  fi
}

# chart on every corpus file, named relative to the working folder (both see the same text).
ln -s "$SOURCE_DIR/tests/midi-corpus" corpus
for song in corpus/*.mid corpus/bad/*; do
  both "chart $song" chart "$song"
done

# chart on the rhythm-game charts in their text form, at two difficulties.
ln -s "$SOURCE_DIR/tests/fixtures/notes_chart" charts
for song in charts/*.chart; do
  both "chart $song" chart "$song"
  both "chart $song --difficulty easy" chart "$song" --difficulty easy
done

# notation on a few songs of each kind: MIDI files with and without drums, a compressed
# MusicXML score, a song folder with its chart; a file that is no song is refused alike.
ln -s "$SOURCE_DIR/tests/fixtures" fixtures
for song in corpus/Tonejs__Midi__funk-kit.mid corpus/Tonejs__Midi__beat.mid \
  corpus/cuthbertLab__music21__test03.mid corpus/freedoom__freedoom__d_e2m2.mid \
  fixtures/musicxml/band.mxl fixtures/notation/small_groove.musicxml \
  "fixtures/real-songs/Surfing Dominos" corpus/facts.csv; do
  rm -f linux.musicxml win.musicxml
  "$LINUX_CLI" notation "$song" --musicxml linux.musicxml >linux.out 2>linux.err
  linux_status=$?
  "$WINE" "$WINDOWS_CLI" notation "$song" --musicxml win.musicxml >win.out 2>win.err
  win_status=$?
  if [ "$linux_status" = "$win_status" ] && cmp -s linux.out win.out &&
    cmp -s linux.err win.err && { [ "$linux_status" != 0 ] || cmp -s linux.musicxml win.musicxml; }; then
    ok
  else
    fail "notation $song --musicxml: status $linux_status / $win_status"
    diff <(cat linux.musicxml linux.err 2>/dev/null) <(cat win.musicxml win.err 2>/dev/null) | head -20
  fi
done

# Grooves written beside a copy of the .exe in a folder whose name the ANSI code page can't hold.
home="Übungen 練習"
mkdir -p "$home"
cp "$WINDOWS_CLI" "$home/"
exe="$home/$(basename "$WINDOWS_CLI")"
mid_windows=$(LC_ALL=C.UTF-8 winepath -w "$PWD/$home/mid" 2>/dev/null)
while read -r genre mode bars seed tempo; do
  name="${genre}_${mode}_groove_01.mid"
  args=(groove --genre "$genre" --mode "$mode" --bars "$bars" --seed "$seed")
  if [ "$tempo" != "-" ]; then
    args+=(--tempo "$tempo")
  fi
  "$LINUX_CLI" "${args[@]}" --out "linux/$name" >linux.out 2>&1
  "$WINE" "$exe" "${args[@]}" >win.out 2>&1
  status=$?
  if [ "$status" = 0 ] && cmp -s "linux/$name" "$home/mid/$name"; then
    ok
  else
    fail "groove ${args[*]}: status $status, $(cat win.out)"
  fi
  # The tempo line is the same; the first line names the file the .exe wrote.
  if [ "$(sed -n 2p linux.out)" = "$(sed -n 2p win.out)" ] &&
    { [ -z "$mid_windows" ] || [ "$(sed -n 1p win.out)" = "Pattern saved as: $mid_windows\\$name" ]; }; then
    ok
  else
    fail "groove ${args[*]} reports: $(cat win.out)"
  fi
  both "chart of $home/mid/$name" chart "linux/$name"
  "$WINE" "$exe" chart "$home/mid/$name" >win-own.out 2>&1
  if cmp -s linux.out win-own.out; then ok; else fail "chart $home/mid/$name"; fi
done <<'EOF'
rock full 8 42 -
blast_death groove 5 7 -
jazz fills 4 1234 96
funk full 12 18446744073709551615 -
EOF

# --out with a non-ASCII file name, given relative to the working folder.
"$LINUX_CLI" groove --genre metal --mode fills --bars 6 --seed 5 --out "linux/eigene.mid" >/dev/null
if "$WINE" "$WINDOWS_CLI" groove --genre metal --mode fills --bars 6 --seed 5 \
  --out "$home/eigene Übung ü.mid" >win.out 2>&1 &&
  cmp -s "linux/eigene.mid" "$home/eigene Übung ü.mid"; then
  ok
else
  fail "groove --out \"$home/eigene Übung ü.mid\": $(cat win.out)"
fi

# A device name is no file to replace, in any folder.
"$WINE" "$WINDOWS_CLI" groove --genre rock --mode full --bars 1 --out NUL >win.out 2>win.err
status=$?
if [ "$status" = 1 ] && [ "$(cat win.err)" = "Is a device, not a regular file: NUL" ]; then
  ok
else
  fail "groove --out NUL: status $status, $(cat win.err)"
fi

echo "tarvelo-cli.exe against the Linux build: $passed passed, $failed failed"
[ "$failed" = 0 ]
