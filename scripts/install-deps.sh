#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the programs need; with arguments,
# those packages instead (scripts/test-windows.sh names its own).
set -euo pipefail

if [ $# -gt 0 ]; then
  PACKAGES=("$@")
else
  PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev
    librtmidi-dev libjack-jackd2-dev libasound2-dev jackd2
    libfluidsynth-dev libsystemd-dev timgm6mb-soundfont
    nlohmann-json3-dev libpugixml-dev zlib1g-dev
    libsqlitecpp-dev libsqlite3-dev
    libsndfile1-dev librubberband-dev libsamplerate0-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang
    fonts-dejavu-core fonts-noto-color-emoji
    appstream desktop-file-utils dpkg-dev file binutils
    nsis libz-mingw-w64-dev
    time poppler-utils
  )
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO=sudo
  else
    echo "Tarvelo needs these Debian packages: ${missing[*]}" >&2
    echo "Run this script as root (or install them with apt-get) and try again." >&2
    exit 1
  fi
else
  SUDO=
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
