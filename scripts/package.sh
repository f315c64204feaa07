#!/usr/bin/env bash
# Builds the Debian package from a Release build and prints its control fields and its path:
#   scripts/package.sh        (the package lands in build-release/tarvelo_<version>_<arch>.deb)
# Its Depends line is worked out by dpkg-shlibdeps from the libraries the programs link.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

BUILD=${TARVELO_PACKAGE_BUILD:-build-release}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF -DTARVELO_BENCH=OFF >/dev/null
cmake --build "$BUILD"

rm -f "$BUILD"/tarvelo_*.deb
(cd "$BUILD" && cpack -G DEB >cpack.log) || { cat "$BUILD/cpack.log" >&2; exit 1; }
deb=$(ls "$BUILD"/tarvelo_*.deb)
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends Installed-Size
echo "$deb"
