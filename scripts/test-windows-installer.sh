#!/usr/bin/env bash
# Builds the Windows installer (scripts/build-windows-installer.sh) and tries it under Wine as a
# user would, in a Wine prefix of its own in the build folder: a silent install into Program
# Files, its Start-menu entries and its entry in the list of installed programs; the installed
# trainer started on a virtual display, naming and making its folders below the user's AppData; a groove written there by the installed
# tarvelo-cli.exe; a silent uninstall, after which the programs, the entries and the
# registry key are gone and the songs and settings are still there.
#
#   scripts/test-windows-installer.sh [--screens]
#
# With --screens, the installer is first run as a user runs it, inside a Wine desktop, for
# pictures of its pages in the build folder's screens/ (windows-installer*.png).
# Where Wine cannot start, the script says so and exits 0, as scripts/test-windows.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."

# Runs inside the virtual display: the installed trainer started, watched and closed; the
# program's status is the one returned.
on_display() {
  wine "$INSTALLED/trainer.exe" &
  local started=$! window
  window=$(timeout 120 xdotool search --sync --name "^$title\$" | head -1) || {
    echo "no window \"$title\" within 120 s"
    return 1
  }
  # Until the folders are there, then closed as a user closes it.
  timeout 60 bash -c "until [ -f '$LOG/stop' ]; do sleep 0.5; done"
  xdotool windowfocus --sync "$window"
  xdotool key alt+F4
  timeout 30 tail --pid="$started" -f /dev/null || { echo "no end on Alt+F4"; return 1; }
}
# Runs inside the virtual display: the installer's pages, Install pressed, pictures of both.
pictures() {
  wine explorer /desktop=Setup,640x480 "$SETUP" &
  local started=$! desktop
  desktop=$(timeout 120 xdotool search --sync --name "^Setup - Wine desktop\$" | head -1) || {
    echo "no Wine desktop within 120 s"
    return 1
  }
  sleep 6 # the page is placed and painted
  import -window "$desktop" "$SHOTS/windows-installer.png"
  xdotool key Return # Install
  timeout 120 bash -c "until [ -f '$INSTALLED/uninstall.exe' ]; do sleep 0.5; done"
  sleep 4
  import -window "$desktop" "$SHOTS/windows-installer-done.png"
  xdotool key Return # Close
  timeout 30 tail --pid="$started" -f /dev/null || { echo "the installer did not close"; return 1; }
}
case "${1:-}" in
  --on-display) on_display; exit ;;
  --pictures-on-display) pictures; exit ;;
  --screens) screens=1 ;;
  "") screens=0 ;;
  *) echo "usage: $0 [--screens]" >&2; exit 2 ;;
esac

scripts/build-windows-installer.sh
scripts/install-deps.sh wine wine64 fonts-wine xvfb xauth xdotool imagemagick

BUILD=$(realpath -m "${TARVELO_WINDOWS_GUI_BUILD:-build-windows-gui}")
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
SETUP=$BUILD/tarvelo-$VERSION-setup.exe
LOG=$BUILD/installer-test
BASE=$BUILD/installer-wineprefix-base
export WINEPREFIX=$BUILD/installer-wineprefix
export WINEDEBUG=-all
# No Mono or Gecko installer; no menu entries of the build machine's desktop for the links.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$LOG"
mkdir -p "$LOG"

fail() {
  echo "The installer test failed: $*" >&2
  exit 1
}
# Asks the command again every half second, TRIES times, until it succeeds; then once more.
within() { # TRIES COMMAND...
  local tries=$1
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.5
  done
  "$@"
}

# A fresh prefix each run, copied from one booted once.
if [ ! -f "$BASE/.tarvelo-ready" ]; then
  rm -rf "$BASE"
  if ! WINEPREFIX=$BASE timeout 300 wineboot -i >"$LOG/wineboot.log" 2>&1; then
    echo "Wine cannot start here (wineboot -i failed): the installer was built but not tried." >&2
    exit 0
  fi
  WINEPREFIX=$BASE wineserver -w
  touch "$BASE/.tarvelo-ready"
fi
# The dialogs' font, and the buttons of a window's frame (see scripts/build-windows-gui.sh).
cp -u /usr/share/wine/fonts/{tahoma,tahomabd,marlett}.ttf "$BASE/drive_c/windows/Fonts/"
rm -rf "$WINEPREFIX"
cp -a "$BASE" "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true' EXIT

# A Windows variable, and as a path on this machine.
windows_var() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
unix_path_of() { realpath -m "$(winepath -u "$(windows_var "$1")" 2>/dev/null)"; }
PROGRAM_FILES=$(unix_path_of ProgramW6432)
START_MENU=$(unix_path_of ProgramData)/Microsoft/Windows/Start\ Menu/Programs
ROAMING=$(unix_path_of APPDATA)
LOCAL=$(unix_path_of LOCALAPPDATA)
INSTALLED=$PROGRAM_FILES/Tarvelo
SONGS=$LOCAL/Tarvelo/mid
SETTINGS=$ROAMING/Tarvelo
KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvelo'

if [ "$screens" = 1 ]; then
  SHOTS=$BUILD/screens
  mkdir -p "$SHOTS"
  export SETUP SHOTS INSTALLED
  xvfb-run -a -s "-screen 0 1024x768x24" scripts/test-windows-installer.sh --pictures-on-display \
    >"$LOG/pictures.log" 2>&1 || fail "the installer's pages: $(cat "$LOG/pictures.log")"
  echo "Pictures of the installer in $SHOTS."
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  cp -a "$BASE" "$WINEPREFIX"
fi

# The silent install.
timeout 300 wine "$SETUP" /S >"$LOG/install.log" 2>&1 || fail "the installer ended with $?"
wineserver -w
for file in trainer.exe groovegen.exe tarvelo-cli.exe Qt6Widgets.dll platforms/qwindows.dll \
  icons/app.ico tarvelo-installed.txt uninstall.exe; do
  [ -f "$INSTALLED/$file" ] || fail "no $file in $INSTALLED"
done
links=("Tarvelo Trainer.lnk" "Tarvelo Groove Generator.lnk")
for link in "${links[@]}"; do
  [ -f "$START_MENU/$link" ] || fail "no Start-menu entry $link"
  target=groovegen.exe
  [ "$link" = "Tarvelo Trainer.lnk" ] && target=trainer.exe
  texts=$(strings -a "$START_MENU/$link"; strings -el "$START_MENU/$link")
  grep -qiF "C:\\Program Files\\Tarvelo\\$target" <<<"$texts" || fail "$link leads elsewhere"
done

# The entry in the list of installed programs.
wine reg query "$KEY" >"$LOG/uninstall-key.txt" 2>&1 || fail "no registry key $KEY"
tr -d '\r' <"$LOG/uninstall-key.txt" >"$LOG/uninstall-key"
value_of() { awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' "$LOG/uninstall-key"; }
[ "$(value_of DisplayName)" = Tarvelo ] || fail "DisplayName: $(value_of DisplayName)"
[ "$(value_of DisplayVersion)" = "$VERSION" ] || fail "DisplayVersion: $(value_of DisplayVersion)"
uninstaller='C:\Program Files\Tarvelo\uninstall.exe'
[ "$(value_of UninstallString)" = "\"$uninstaller\"" ] ||
  fail "UninstallString: $(value_of UninstallString)"
[ "$(value_of QuietUninstallString)" = "\"$uninstaller\" /S" ] ||
  fail "QuietUninstallString: $(value_of QuietUninstallString)"
[ "$(value_of DisplayIcon)" = 'C:\Program Files\Tarvelo\icons\app.ico' ] ||
  fail "DisplayIcon: $(value_of DisplayIcon)"
size=$(($(value_of EstimatedSize)))
[ "$size" -gt 10000 ] || fail "EstimatedSize: $size KB"

# The installed trainer on a virtual display: it names its folders on the console and makes
# them. The folder of the programs is writable under Wine; only the installer's marker tells.
# The user's settings open no MIDI port, so the start-up shows no message box.
mkdir -p "$SETTINGS"
printf '{"led_enabled": false, "sound_on": false}\n' >"$SETTINGS/Tarvelo.json"
title="Tarvelo 0.6"
export INSTALLED title LOG
xvfb-run -a -s "-screen 0 1024x768x24" scripts/test-windows-installer.sh --on-display >"$LOG/trainer.out" 2>&1 &
started=$!
windows_songs="$(windows_var LOCALAPPDATA)\\Tarvelo\\mid"
within 240 grep -qF "Songs: $windows_songs" "$LOG/trainer.out" ||
  fail "trainer.exe did not name its song folder: $(cat "$LOG/trainer.out")"
[ -d "$SONGS" ] || fail "trainer.exe made no song folder $SONGS"
# The practice history is opened at start-up, beside the settings.
within 60 test -f "$SETTINGS/Tarvelo-history.sqlite" ||
  fail "trainer.exe made no history in $SETTINGS"
# Its starter songs, written on the first start, are the user's songs too.
within 60 compgen -G "$SONGS/10 Starter *.mid" >/dev/null || fail "no starter songs in $SONGS"
touch "$LOG/stop"
wait "$started" || fail "trainer.exe: $(cat "$LOG/trainer.out")"
[ ! -e "$INSTALLED/mid" ] || fail "a song folder beside the installed programs"

# A song from the installed command line.
timeout 120 wine "$INSTALLED/tarvelo-cli.exe" groove --genre rock --mode full --bars 2 --seed 1 \
  >"$LOG/cli.out" 2>&1 || fail "tarvelo-cli.exe groove: $(cat "$LOG/cli.out")"
[ -f "$SONGS/rock_full_groove_01.mid" ] || fail "no groove in $SONGS: $(cat "$LOG/cli.out")"
settings_sums() { (cd "$SETTINGS" && find . -type f | sort | xargs md5sum); }
settings_sums >"$LOG/settings-before"

# The silent uninstall; the uninstaller runs from a copy of itself, so the prefix is waited for.
timeout 300 wine "$INSTALLED/uninstall.exe" /S >"$LOG/uninstall.log" 2>&1 ||
  fail "the uninstaller ended with $?"
wineserver -w
[ ! -e "$INSTALLED" ] || fail "left behind: $(cd "$INSTALLED" && find . | head)"
for link in "${links[@]}"; do
  [ ! -e "$START_MENU/$link" ] || fail "the Start-menu entry $link stays"
done
! wine reg query "$KEY" >/dev/null 2>&1 || fail "the registry key $KEY stays"
[ -f "$SONGS/rock_full_groove_01.mid" ] || fail "the uninstaller removed the songs"
[ "$(settings_sums)" = "$(cat "$LOG/settings-before")" ] ||
  fail "the uninstaller changed the settings: $(settings_sums)"
echo "The installer under Wine: installed, trainer.exe used $SONGS and $SETTINGS, uninstalled;" \
  "songs and settings remain."
