#!/usr/bin/env bash
# Builds the trainer (trainer.exe), the generator (groovegen.exe) and tarvelo-cli.exe for
# Windows over the libraries scripts/build-windows-libs.sh keeps in its cache, into a program
# folder that runs as it is: the Qt and MinGW runtime DLLs beside the programs, the plugins in
# platforms\, styles\ and imageformats\, icons\.
#
#   scripts/build-windows-gui.sh [--tests] [--start]
#
# The folder is build-windows-gui/Tarvelo (TARVELO_WINDOWS_GUI_BUILD names another build folder).
# With --tests, the test programs of the App, the windows and the ports are built too and run
# under Wine with Qt's offscreen platform.
# With --start, both programs are started under Wine on a virtual display (Xvfb), from a folder
# without songs or settings. trainer.exe writes its starter songs, loads the first and plays it
# with the simulator, driven by the mouse; the play's score is read back from the practice
# history with tarvelo-cli.exe. groovegen.exe is asked through its keyboard for a groove, twice
# (the second time inside a Wine desktop, which draws window frames), and the grooves looked
# for in mid\. Screenshots of the windows land in the build folder's screens/.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=$(realpath -m "${TARVELO_WINDOWS_GUI_BUILD:-build-windows-gui}")
APP=$BUILD/Tarvelo
SHOTS=$BUILD/screens
TITLE="Drum Pattern Generator 0.1"
TRAINER_TITLE="Tarvelo [0-9.]+"

# Waits until the program PID has ended, for at most 10 s.
ended() {
  local tries
  for tries in $(seq 20); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.5
  done
  echo "The program did not close on Alt+F4." >&2
  return 1
}

# The window whose title is NAME (a pattern), once it appears within SECONDS; else says that WHAT
# did not happen within them and takes a picture of the screen into SHOT in the screens.
window_named() { # NAME SECONDS SHOT WHAT
  local window
  window=$(timeout "$2" xdotool search --sync --name "^$1\$" | head -1) || {
    echo "$4 within $2 s." >&2
    import -window root "$SHOTS/$3"
    return 1
  }
  echo "$window"
}

# Clicks at a point of the trainer's window, given from its top-left corner. Wine's windows
# have no frame on a bare X display: the points are those of the window's own drawing, with
# Wine's Tahoma (the toolbar's Load at 473,94 and Start at 695,94, the Config menu at 23,9).
click_at() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 1
}

# The trainer on a first start without MIDI devices: it warns that no LED Out port is chosen,
# lists its starter songs; Load, the simulator from the Config menu, Start, a few bars, the
# notation view from the View menu, Stop.
trainer_on_display() {
  wine "$APP/trainer.exe" >"$BUILD/trainer.log" 2>&1 &
  local program=$! window box calibrate
  window=$(window_named "$TRAINER_TITLE" 120 trainer-failed.png \
    "The trainer's window did not appear") || return 1
  box=$(window_named "LED Out" 60 trainer-failed.png \
    "The trainer did not warn of the missing LED Out port") || return 1
  sleep 3 # the first paint
  import -window "$window" "$SHOTS/trainer-start.png"
  xdotool windowfocus --sync "$box"
  xdotool key Return
  sleep 1
  # A first start offers the calibration in a window of its own; the drummer closes it.
  calibrate=$(window_named "Calibrate" 60 trainer-failed.png \
    "The trainer did not offer the calibration at its first start") || return 1
  xdotool windowfocus --sync "$calibrate"
  xdotool key Escape
  sleep 1
  click_at "$window" 473 94 # Load
  click_at "$window" 23 9   # Config; the seventh entry is Simulator
  xdotool key --delay 150 Down Down Down Down Down Down Down Return
  sleep 1
  click_at "$window" 695 94 # Start: two seconds of count-down, then the song
  sleep 12
  import -window "$window" "$SHOTS/trainer.png"
  # The View menu, three to the right of Config: its second entry is Notation.
  click_at "$window" 23 9
  xdotool key --delay 150 Right Right Right Down Return
  sleep 4
  import -window "$window" "$SHOTS/trainer-notation.png"
  click_at "$window" 695 94 # Stop, which records the play
  sleep 2
  xdotool windowfocus --sync "$window"
  xdotool key alt+F4
  ended "$program"
}

# Runs inside the virtual display. First as X windows of their own, found by their titles: the
# generator starts, Generate is pressed through the keyboard, the report of the written groove
# is closed, then the window. Then once more inside a Wine desktop, which draws the windows'
# frames as Windows does, for the pictures.
on_display() {
  trainer_on_display
  wine "$APP/groovegen.exe" >"$BUILD/groovegen.log" 2>&1 &
  local program=$! window report
  window=$(window_named "$TITLE" 120 groovegen-failed.png \
    "The generator's window did not appear") || return 1
  sleep 3 # the first paint
  import -window root "$SHOTS/groovegen.png"
  # Genre, mode, bars, the default tempo, then Generate (the tempo field is off).
  xdotool windowfocus --sync "$window"
  xdotool key --delay 200 Tab Tab Tab Tab space
  report=$(window_named "Done" 60 groovegen-failed.png \
    "No report of a written groove") || return 1
  sleep 2
  import -window root "$SHOTS/groovegen-done.png"
  xdotool windowfocus --sync "$report"
  xdotool key Return
  sleep 1
  xdotool windowfocus --sync "$window"
  xdotool key alt+F4
  ended "$program"

  wine explorer /desktop=Tarvelo,640x400 "$APP/groovegen.exe" >>"$BUILD/groovegen.log" 2>&1 &
  program=$!
  local desktop tries
  desktop=$(timeout 120 xdotool search --sync --name "^Tarvelo - Wine desktop\$" | head -1) || {
    echo "The Wine desktop did not appear within 120 s." >&2
    return 1
  }
  sleep 6 # the window is placed in the middle of the desktop and painted
  import -window "$desktop" "$SHOTS/groovegen-desktop.png"
  # A click in the window's empty middle gives it the keyboard.
  xdotool mousemove --window "$desktop" 320 200 click 1
  sleep 1
  xdotool key --delay 200 Tab Tab Tab Tab space
  for tries in $(seq 60); do
    [ -f "$APP/mid/rock_full_groove_02.mid" ] && break
    sleep 0.5
  done
  sleep 2
  import -window "$desktop" "$SHOTS/groovegen-desktop-done.png"
  xdotool key Return
  sleep 1
  xdotool key alt+F4
  ended "$program"
}
if [ "${1:-}" = --on-display ]; then
  on_display
  exit
fi

start=0
tests=0
for arg in "$@"; do
  case "$arg" in
    --start) start=1 ;;
    --tests) tests=1 ;;
    *) echo "usage: $0 [--tests] [--start]" >&2; exit 2 ;;
  esac
done
# The test programs of the App, the trainer's windows (with the notation's files), the
# generator's window and the ports.
WINDOW_TESTS=(app_core_test starter_songs_test gui_test groovegen_gui_test midi_io_test)

scripts/build-windows-libs.sh
CACHE=$(realpath -m "${TARVELO_WINDOWS_CACHE:-/var/cache/tarvelo-windows}")
JOBS=${TARVELO_JOBS:-$(nproc)}
TRIPLET=x86_64-w64-mingw32

# Optimised as users get it; the trainer without its own audio, playing its songs over MIDI.
mkdir -p "$BUILD"
toolchain=()
[ -f "$BUILD/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake)
cmake -S . -B "$BUILD" -G Ninja "${toolchain[@]}" \
  -DCMAKE_BUILD_TYPE=Release \
  -DTARVELO_WINDOWS_LIBS="$CACHE" \
  -DTARVELO_GUI=ON -DTARVELO_TRAINER_GUI=ON \
  -DTARVELO_MIDI_PORTS=ON -DTARVELO_HISTORY=ON -DTARVELO_AUDIO=OFF -DTARVELO_NOTATION=ON \
  -DBUILD_TESTING=ON -DTARVELO_BENCH=OFF >"$BUILD/configure.log" ||
  { cat "$BUILD/configure.log" >&2; exit 1; }
cmake --build "$BUILD" -j "$JOBS" --target trainer groovegen tarvelo-cli icons
if [ "$tests" = 1 ]; then
  cmake --build "$BUILD" -j "$JOBS" --target "${WINDOW_TESTS[@]}"
fi

# The program folder: the programs, then every DLL they need that is not Windows' own, found
# through their import tables, and the DLLs those need in turn.
rm -rf "$APP"
mkdir -p "$APP/platforms" "$APP/styles" "$APP/imageformats"
cp "$BUILD/bin/trainer.exe" "$BUILD/bin/groovegen.exe" "$BUILD/bin/tarvelo-cli.exe" "$APP/"
cp -r "$BUILD/bin/icons" "$APP/"
qt=$(ls -d "$CACHE"/qtbase-*/)
cp "$qt/plugins/platforms/qwindows.dll" "$APP/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$APP/styles/"
cp "$qt/plugins/imageformats/qico.dll" "$APP/imageformats/" # the programs' .ico icons
dll_dirs=("$CACHE"/*/bin)
find_dll() {
  local dir found
  for dir in "${dll_dirs[@]}"; do
    [ -f "$dir/$1" ] && { echo "$dir/$1"; return; }
  done
  # The MinGW runtime: libstdc++ and libgcc beside the compiler, winpthreads in its tree.
  found=$($TRIPLET-g++-posix -print-file-name="$1")
  [ -f "$found" ] && echo "$found"
  return 0
}
queue=("$APP"/*.exe "$APP"/*/*.dll)
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  for dll in $($TRIPLET-objdump -p "$file" | awk '/DLL Name:/ { print $3 }'); do
    [ -f "$APP/$dll" ] && continue
    source=$(find_dll "$dll")
    [ -n "$source" ] || continue # Windows' own
    cp "$source" "$APP/$dll"
    queue+=("$APP/$dll")
  done
done
find "$APP" -name '*.exe' -o -name '*.dll' | xargs $TRIPLET-strip --strip-unneeded
echo "The Windows programs are in $APP ($(du -sh "$APP" | cut -f1)):"
(cd "$APP" && find . -name '*.exe' -o -name '*.dll' | sort | xargs ls -l | awk '{ print "  " $5 "\t" $9 }')

[ "$start" = 1 ] || [ "$tests" = 1 ] || exit 0

# Wine's own fonts (Tahoma for the dialogs) and fonts metric-compatible with the usual ones.
# poppler-utils reads the notation's PDF back for the window tests.
scripts/install-deps.sh wine wine64 fonts-wine fonts-liberation xvfb xauth xdotool imagemagick \
  poppler-utils
export WINEPREFIX=$BUILD/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko installer
export LC_ALL=C.UTF-8
if [ ! -f "$WINEPREFIX/.tarvelo-ready" ]; then
  rm -rf "$WINEPREFIX"
  timeout 300 env -u DISPLAY wineboot -i >"$BUILD/wineboot.log" 2>&1
  wineserver -w
  touch "$WINEPREFIX/.tarvelo-ready"
fi
# This Wine does not load the fonts of fonts-wine from their folder: without Tahoma, the
# dialogs' "MS Shell Dlg" falls back to the first font of the build machine, a math font whose
# text a QLineEdit does not draw. From the prefix's own font folder Tahoma is found.
# Marlett draws the buttons of a window's frame.
cp -u /usr/share/wine/fonts/{tahoma,tahomabd,marlett}.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
trap 'wineserver -k 2>/dev/null || true' EXIT

if [ "$tests" = 1 ]; then
  # Offscreen, without a display; the DLLs from the cache and the MinGW runtime's folders.
  runtime=$(dirname "$($TRIPLET-g++-posix -print-file-name=libstdc++-6.dll)")
  winpthread=$(dirname "$(realpath "$($TRIPLET-g++-posix -print-file-name=libwinpthread-1.dll)")")
  wine_path=""
  for dir in "${dll_dirs[@]}" "$runtime" "$winpthread"; do
    wine_path+="Z:$dir;"
  done
  pattern=$(IFS='|'; echo "^(${WINDOW_TESTS[*]})\$")
  env -u DISPLAY WINEPATH="$wine_path" QT_QPA_PLATFORM=offscreen \
    ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" -R "$pattern"
fi
[ "$start" = 1 ] || exit 0
rm -rf "$APP/mid" "$SHOTS" "$APP"/Tarvelo*.json "$APP"/Tarvelo-history.sqlite*
mkdir -p "$SHOTS"
xvfb-run -a -s "-screen 0 1400x900x24" "$0" --on-display
shopt -s nullglob

# The trainer: no MIDI devices under Wine, handled as anywhere; its starter songs; the play.
for line in "Available MIDI In ports: []" "Available MIDI Out ports: []" \
  "No MIDI In port configured."; do
  grep -qxF "$line" <(tr -d '\r' <"$BUILD/trainer.log") || {
    echo "trainer.exe did not say \"$line\"; its console:" >&2
    cat "$BUILD/trainer.log" >&2
    exit 1
  }
done
starters=("$APP"/mid/*Starter*.mid)
[ ${#starters[@]} -gt 0 ] || { echo "trainer.exe wrote no starter songs into mid\\." >&2; exit 1; }
history=$(cd "$APP" && timeout 120 wine tarvelo-cli.exe history 2>/dev/null | tr -d '\r')
score=$(grep -oE '"score":[0-9]+' <<<"$history" | head -1 | cut -d: -f2)
if [ -z "$score" ] || [ "$score" = 0 ] || ! grep -qF "\"song\":\"${starters[0]##*/}\"" <<<"$history"; then
  echo "No scored play of ${starters[0]##*/} in the trainer's history: $history" >&2
  echo "(Did the clicks at fixed points miss Load, the Config menu or Start? See $SHOTS.)" >&2
  exit 1
fi
echo "trainer.exe under Wine wrote ${#starters[@]} starter songs and scored $score on ${starters[0]##*/} with the simulator."
grooves=("$APP"/mid/rock_full_groove_*.mid)
if [ ${#grooves[@]} != 2 ]; then
  echo "groovegen.exe wrote ${#grooves[@]} grooves into mid\\, not one on each start." >&2
  exit 1
fi
echo "groovegen.exe under Wine wrote ${grooves[*]#"$APP/"}; screenshots in $SHOTS."
