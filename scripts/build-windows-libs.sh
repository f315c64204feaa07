#!/usr/bin/env bash
# Builds, once, the libraries the Windows programs need, from Debian 12's own source packages,
# with Debian's MinGW-w64 (posix threads) toolchain: qtbase (against the build machine's Qt
# tools), RtMidi over WinMM, SQLiteCpp with its bundled SQLite, pugixml (a static library, for
# the notation; zlib comes from Debian's libz-mingw-w64-dev).
#
#   scripts/build-windows-libs.sh
#
# Each library is installed into its own folder of the cache, named by its Debian version:
#   ${TARVELO_WINDOWS_CACHE:-/var/cache/tarvelo-windows}/<library>-<Debian version>/
# A folder with its .tarvelo-complete marker is reused as it is; when Debian's version changes,
# the library is built again and the older folder goes. cmake/mingw-w64.cmake finds the folders.
# TARVELO_JOBS caps the parallel jobs (the number of processors by default). The times printed
# are those of the builds, after the sources came.
set -euo pipefail
cd "$(dirname "$0")/.."
SOURCE_DIR=$PWD

scripts/install-deps.sh cmake ninja-build dpkg-dev pkg-config \
  g++-mingw-w64-x86-64-posix mingw-w64 qt6-base-dev qt6-base-dev-tools libz-mingw-w64-dev

CACHE=$(realpath -m "${TARVELO_WINDOWS_CACHE:-/var/cache/tarvelo-windows}")
JOBS=${TARVELO_JOBS:-$(nproc)}
TRIPLET=x86_64-w64-mingw32
MARKER=.tarvelo-complete
mkdir -p "$CACHE"
# One build at a time per cache: another run waits here, then finds the libraries built.
exec 9>"$CACHE/.lock"
flock 9

# Debian's sources come from the archive the machine already uses: a deb-src entry for the
# suites of its own deb entry, added once.
SOURCES_ENTRY=/etc/apt/sources.list.d/tarvelo-bookworm-src.sources
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "Adding Debian's source entry for bookworm: $SOURCES_ENTRY"
  cat >"$SOURCES_ENTRY" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt-get update -qq
fi

# The newest version of a source package the archive serves.
source_version() {
  local version
  version=$(apt-cache showsrc --only-source "$1" 2>/dev/null |
    awk '/^Version:/ { print $2 }' | sort -V | tail -1)
  if [ -z "$version" ]; then
    echo "The archive serves no source of $1 (is there a deb-src entry? try apt-get update)" >&2
    exit 1
  fi
  echo "$version"
}

# build_library NAME SOURCE_PACKAGE BUILD_FUNCTION: unpacks the source package in a scratch
# folder and calls BUILD_FUNCTION SOURCE_TREE PREFIX, unless the cache holds this version.
build_library() {
  local name=$1 package=$2 build=$3 version prefix work start cpu_start cpu_end
  version=$(source_version "$package")
  prefix=$CACHE/$name-$version
  if [ -f "$prefix/$MARKER" ]; then
    echo "== $name $version: cached in $prefix"
    return
  fi
  echo "== $name $version: building from Debian's source package $package into $prefix (-j$JOBS)"
  # A failed build leaves its scratch folder, with its log, until the next try.
  rm -rf "$prefix" "$CACHE/.build-$name-"*
  work=$(mktemp -d "$CACHE/.build-$name-XXXXXX")
  (cd "$work" && apt-get source -qq --only-source "$package=$version" >apt-source.log 2>&1) || {
    cat "$work/apt-source.log" >&2
    exit 1
  }
  local tree
  tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)
  start=$(date +%s.%N)
  cpu_start=$(children_cpu_seconds)
  (cd "$work" && "$build" "$tree" "$prefix") >"$work/build.log" 2>&1 || {
    tail -40 "$work/build.log" >&2
    echo "The build of $name failed; its log: $work/build.log" >&2
    exit 1
  }
  cpu_end=$(children_cpu_seconds)
  local wall cpu
  wall=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
  cpu=$(awk -v a="$cpu_start" -v b="$cpu_end" 'BEGIN { print b - a }')
  printf '%s %s\nwall_seconds %.1f\ncpu_seconds %.1f\njobs %s\n' \
    "$name" "$version" "$wall" "$cpu" "$JOBS" >"$prefix/$MARKER"
  printf '== %s %s: built in %.1f s (%.1f CPU-seconds, -j%s), %s installed\n' \
    "$name" "$version" "$wall" "$cpu" "$JOBS" "$(du -sh "$prefix" | cut -f1)"
  rm -rf "$work"
  # Older versions of this library leave the cache.
  find "$CACHE" -mindepth 1 -maxdepth 1 -type d -name "$name-*" ! -path "$prefix" \
    -exec rm -rf {} +
}

# User and system CPU time of the finished children of this shell, in seconds.
children_cpu_seconds() {
  local ticks
  ticks=$(getconf CLK_TCK)
  # Fields 16 and 17 of /proc/self/stat: cutime and cstime of the subshell's parent, this shell.
  awk -v t="$ticks" '{ print ($16 + $17) / t }' "/proc/$$/stat"
}

cmake_cross() {
  cmake -G Ninja \
    -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
    -DCMAKE_C_COMPILER=$TRIPLET-gcc-posix -DCMAKE_CXX_COMPILER=$TRIPLET-g++-posix \
    -DCMAKE_RC_COMPILER=$TRIPLET-windres \
    -DCMAKE_FIND_ROOT_PATH=/usr/$TRIPLET \
    -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER \
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY \
    -DCMAKE_BUILD_TYPE=Release "$@"
}

build_qtbase() {
  local tree=$1 prefix=$2
  # Qt 6.4's Windows font engine reads GetOutlineTextMetrics' answer without asking whether
  # there was one: a bitmap-only font (Wine's colour emoji) crashed the first emoji drawn.
  patch -d "$tree" -p1 <"$SOURCE_DIR/packaging/windows/qtbase-outline-metrics.patch"
  # Only what the programs use: no SQL, network, D-Bus, printing, OpenGL or XML; the tablet
  # events need the wintab headers Debian's tarball leaves out; Direct2D stays, the platform
  # plugin does not link without it. The third-party libraries are the bundled ones.
  cmake_cross -S "$tree" -B build \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DFEATURE_vulkan=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF \
    -DFEATURE_jpeg=OFF -DFEATURE_pkg_config=OFF -DFEATURE_tabletevent=OFF \
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_opengl_dynamic=OFF \
    -DFEATURE_direct2d=ON \
    -DFEATURE_png=ON -DFEATURE_system_png=OFF -DFEATURE_system_zlib=OFF \
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_doubleconversion=OFF
  cmake --build build -j "$JOBS"
  cmake --install build
}

build_rtmidi() {
  local tree=$1 prefix=$2
  cmake_cross -S "$tree" -B build \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=ON -DRTMIDI_BUILD_TESTING=OFF \
    -DRTMIDI_API_WINMM=ON -DRTMIDI_API_JACK=OFF -DRTMIDI_API_ALSA=OFF
  cmake --build build -j "$JOBS"
  cmake --install build
  # Its pkg-config file names include/rtmidi only; the programs include <rtmidi/RtMidi.h>, as
  # on Debian, where include/ is on the path anyway.
  sed -i -E 's|^(Cflags:.*)$|\1 -I${prefix}/include|' "$prefix/lib/pkgconfig/rtmidi.pc"
  grep -q '^Cflags:.*-I${prefix}/include$' "$prefix/lib/pkgconfig/rtmidi.pc"
}

build_sqlitecpp() {
  local tree=$1 prefix=$2
  # The SQLite inside SQLiteCpp's source serves: MinGW has none.
  cmake_cross -S "$tree" -B build \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DSQLITECPP_INTERNAL_SQLITE=ON -DSQLITECPP_RUN_CPPLINT=OFF -DSQLITECPP_RUN_CPPCHECK=OFF \
    -DSQLITECPP_BUILD_EXAMPLES=OFF -DSQLITECPP_BUILD_TESTS=OFF -DSQLITECPP_USE_STACK_PROTECTION=OFF
  cmake --build build -j "$JOBS"
  cmake --install build
}

build_pugixml() {
  local tree=$1 prefix=$2
  # Static, as the core's own test programs and tarvelo-cli.exe are linked: no DLL to carry.
  cmake_cross -S "$tree" -B build \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF
  cmake --build build -j "$JOBS"
  cmake --install build
}

total_start=$SECONDS
build_library qtbase qt6-base build_qtbase
build_library rtmidi rtmidi build_rtmidi
build_library sqlitecpp sqlitecpp build_sqlitecpp
build_library pugixml pugixml build_pugixml
echo "The Windows libraries are in $CACHE ($(du -sh "$CACHE" | cut -f1)); this run took $((SECONDS - total_start)) s."
