#!/usr/bin/env bash
# Builds the trainer (trainer.exe), the generator (groovegen.exe) and tarvelo-cli.exe for Windows over the
# libraries scripts/build-windows-libs.sh keeps in its cache, into a program folder that runs as
# it is: the Qt and MinGW runtime DLLs beside the programs, the plugins in platforms\, styles\
# and imageformats\, icons\.
#
#   scripts/build-windows-gui.sh [--start]
#
# The folder is build-windows-gui/Tarvelo (TARVELO_WINDOWS_GUI_BUILD names another build folder).
# With --start, groovegen.exe is started under Wine on a virtual display (Xvfb), asked through
# its keyboard for a groove, twice (the second time inside a Wine desktop, which draws window
# frames), and the grooves looked for in mid\; screenshots of the window land in
# the build folder's screens/.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=$(realpath -m "${TARVELO_WINDOWS_GUI_BUILD:-build-windows-gui}")
APP=$BUILD/Tarvelo
SHOTS=$BUILD/screens
TITLE="Drum Pattern Generator 0.1"

# Waits until the program PID has ended, for at most 10 s.
ended() {
  local tries
  for tries in $(seq 20); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.5
  done
  echo "The generator did not close on Alt+F4." >&2
  return 1
}

# Runs inside the virtual display. First as X windows of their own, found by their titles: the
# generator starts, Generate is pressed through the keyboard, the report of the written groove
# is closed, then the window. Then once more inside a Wine desktop, which draws the windows'
# frames as Windows does, for the pictures.
on_display() {
  wine "$APP/groovegen.exe" >"$BUILD/groovegen.log" 2>&1 &
  local program=$! window report
  window=$(timeout 120 xdotool search --sync --name "^$TITLE\$" | head -1) || {
    echo "The generator's window did not appear within 120 s." >&2
    import -window root "$SHOTS/groovegen-failed.png"
    return 1
  }
  sleep 3 # the first paint
  import -window root "$SHOTS/groovegen.png"
  # Genre, mode, bars, the default tempo, then Generate (the tempo field is off).
  xdotool windowfocus --sync "$window"
  xdotool key --delay 200 Tab Tab Tab Tab space
  report=$(timeout 60 xdotool search --sync --name "^Done\$" | head -1) || {
    echo "No report of a written groove within 60 s." >&2
    import -window root "$SHOTS/groovegen-failed.png"
    return 1
  }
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
case "${1:-}" in
  --start) start=1 ;;
  "") ;;
  *) echo "usage: $0 [--start]" >&2; exit 2 ;;
esac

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
  -DTARVELO_MIDI_PORTS=ON -DTARVELO_HISTORY=ON -DTARVELO_AUDIO=OFF \
  -DBUILD_TESTING=ON -DTARVELO_BENCH=OFF >"$BUILD/configure.log" ||
  { cat "$BUILD/configure.log" >&2; exit 1; }
cmake --build "$BUILD" -j "$JOBS" --target trainer groovegen tarvelo-cli icons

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

[ "$start" = 1 ] || exit 0

# Wine's own fonts (Tahoma for the dialogs) and fonts metric-compatible with the usual ones.
scripts/install-deps.sh wine wine64 fonts-wine fonts-liberation xvfb xauth xdotool imagemagick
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
rm -rf "$APP/mid" "$SHOTS"
mkdir -p "$SHOTS"
xvfb-run -a -s "-screen 0 1024x768x24" "$0" --on-display
shopt -s nullglob
grooves=("$APP"/mid/*.mid)
if [ ${#grooves[@]} != 2 ]; then
  echo "groovegen.exe wrote ${#grooves[@]} grooves into mid\\, not one on each start." >&2
  exit 1
fi
echo "groovegen.exe under Wine wrote ${grooves[*]#"$APP/"}; screenshots in $SHOTS."
