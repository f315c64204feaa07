#!/usr/bin/env bash
# Builds the Windows installer, tarvelo-<version>-setup.exe, with Debian's NSIS from the program
# folder scripts/build-windows-gui.sh makes (it is made first).
#
#   scripts/build-windows-installer.sh
#
# The installer lands in the build folder of the Windows programs
# (TARVELO_WINDOWS_GUI_BUILD, build-windows-gui by default); packaging/windows/tarvelo.nsi is
# its script. The version is the project's, as CMake has it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh nsis
scripts/build-windows-gui.sh

BUILD=$(realpath -m "${TARVELO_WINDOWS_GUI_BUILD:-build-windows-gui}")
APP=$BUILD/Tarvelo
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
[ -n "$VERSION" ] || { echo "No project version in $BUILD/CMakeCache.txt." >&2; exit 1; }
OUT=$BUILD/tarvelo-$VERSION-setup.exe
for program in trainer.exe groovegen.exe tarvelo-cli.exe; do
  [ -f "$APP/$program" ] || { echo "The program folder has no $program." >&2; exit 1; }
done

# The lists of what is installed and removed, made from the folder as it is: every file by
# name, so that the uninstaller removes nothing else. Songs a trial start wrote into mid\ stay
# out.
NSH=$BUILD/installer
mkdir -p "$NSH"
windows_path() { printf '%s' "${1//\//\\}"; }
{
  (cd "$APP" && find . -path ./mid -prune -o -type d -print | sort) | while read -r dir; do
    rel=${dir#.}
    rel=${rel#/}
    echo "SetOutPath \"\$INSTDIR$( [ -n "$rel" ] && printf '\\%s' "$(windows_path "$rel")")\""
    (cd "$APP/$dir" && find . -maxdepth 1 -type f | sort) | while read -r file; do
      echo "File \"$APP/${rel:+$rel/}${file#./}\""
    done
  done
} >"$NSH/files.nsh"
{
  (cd "$APP" && find . -path ./mid -prune -o -type f -print | sort) | while read -r file; do
    echo "Delete \"\$INSTDIR\\$(windows_path "${file#./}")\""
  done
  # Folders deepest first; one that still holds something (a file of the user's) stays.
  (cd "$APP" && find . -mindepth 1 -path ./mid -prune -o -type d -print | sort -r) | while read -r dir; do
    echo "RMDir \"\$INSTDIR\\$(windows_path "${dir#./}")\""
  done
} >"$NSH/unfiles.nsh"

start=$SECONDS
makensis -V2 -NOCD \
  -DVERSION="$VERSION" \
  -DAPP_DIR="$APP" \
  -DFILES="$NSH/files.nsh" \
  -DUNFILES="$NSH/unfiles.nsh" \
  -DSIZE_KB="$(du -sk --exclude="$APP/mid" "$APP" | cut -f1)" \
  -DOUT_FILE="$OUT" \
  packaging/windows/tarvelo.nsi
echo "The installer is $OUT ($(du -h "$OUT" | cut -f1), made in $((SECONDS - start)) s)."
