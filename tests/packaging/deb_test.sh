#!/usr/bin/env bash
# Builds the Debian package from this build tree, as scripts/package.sh does from a Release
# build, and reads it back: the tools CPack calls must be there (dpkg-shlibdeps, file, strip),
# the programs and menu entries inside, and a Depends line worked out from the linked libraries.
#   deb_test.sh BUILD_DIR
set -euo pipefail
build=$1

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1) ||
  { cat "$tmp/cpack.log" >&2; fail "cpack -G DEB"; }
deb=$(ls "$tmp"/out/tarvelo_*.deb 2>/dev/null | head -n 1)
[[ -n $deb ]] || { cat "$tmp/cpack.log" >&2; fail "no package written"; }

depends=$(dpkg-deb --field "$deb" Depends)
[[ $depends == *libc6* ]] || fail "Depends not worked out from the libraries: '$depends'"
contents=$(dpkg-deb --contents "$deb")
expected=(./usr/bin/tarvelo-cli ./usr/share/man/man1/tarvelo-cli.1)
if [[ -x $build/bin/trainer ]]; then
  [[ $depends == *librtmidi* && $depends == *libqt6* ]] || fail "Depends lacks RtMidi or Qt: '$depends'"
  expected+=(./usr/bin/trainer ./usr/bin/groovegen
    ./usr/share/applications/org.tarvelo.trainer.desktop
    ./usr/share/applications/org.tarvelo.groovegen.desktop)
fi
for f in "${expected[@]}"; do
  grep -qE " ${f//./\\.}(\.gz)?$" <<<"$contents" || fail "not in the package: $f"
done
echo "package $(basename "$deb") built: Depends: $depends"
