#!/usr/bin/env bash
# Installs the build into a scratch prefix and runs the installed programs as a user would:
# resources from share/tarvelo, songs and settings in the XDG folders of a scratch home.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
src=$2

tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "cmake --install"; }

expected=(bin/tarvelo-cli share/tarvelo/icons/app.ico share/tarvelo/icons/pattern.ico)
for png in "$src"/icons/*.png; do
  [[ -e $png ]] && expected+=("share/tarvelo/icons/$(basename "$png")")
done
gui=false
if [[ -x $prefix/bin/trainer ]]; then
  gui=true
  expected+=(bin/groovegen)
  for id in org.tarvelo.trainer org.tarvelo.groovegen; do
    expected+=("share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml")
    for size in 16 22 24 32 48 64 128 256; do
      expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
    done
  done
fi
for f in "${expected[@]}"; do
  [[ -f $prefix/$f ]] || fail "not installed: $f"
done
ls "$prefix"/share/man/man1/tarvelo-cli.1* >/dev/null 2>&1 || fail "no manual page"
[[ ! -e $prefix/bin/icons && ! -e $prefix/bin/mid ]] || fail "resources or songs beside the installed programs"

# Each menu entry starts a program of the installed tree.
if $gui; then
  for desktop in "$prefix"/share/applications/*.desktop; do
    exec_line=$(sed -n 's/^Exec=//p' "$desktop")
    [[ -x $prefix/bin/${exec_line%% *} ]] || fail "$desktop starts '$exec_line', not an installed program"
  done
fi

home=$tmp/home
mkdir -p "$home"
# A plain command, not a function, so that $! of a program started in the background is the
# program itself and the clean-up ends it.
as_user=(env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home")

# Songs: the default folders below the home folder, then the XDG variables.
"${as_user[@]}" "$prefix/bin/tarvelo-cli" groove --genre rock --mode full --bars 2 --seed 1 >"$tmp/cli.out" ||
  fail "tarvelo-cli groove: $(cat "$tmp/cli.out")"
song=$home/.local/share/tarvelo/mid/rock_full_groove_01.mid
[[ -f $song ]] || fail "no groove in $song: $(cat "$tmp/cli.out")"
grep -qF "Pattern saved as: $song" "$tmp/cli.out" || fail "reported: $(cat "$tmp/cli.out")"
[[ -d $home/.config/tarvelo ]] || fail "settings folder not created"
[[ $(stat -c %a "$home/.config/tarvelo") == 700 ]] || fail "settings folder readable by others"

"${as_user[@]}" XDG_DATA_HOME="$tmp/data" "$prefix/bin/tarvelo-cli" groove --genre jazz --mode fills --bars 1 >/dev/null
[[ -f $tmp/data/tarvelo/mid/jazz_fills_groove_01.mid ]] || fail "XDG_DATA_HOME not followed"

# Waits up to 20 s for a program's console to show a line matching the pattern.
wait_for_line() {
  local file=$1 pattern=$2
  for _ in $(seq 200); do
    grep -q "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

if $gui; then
  # Settings that open no MIDI port, so the start-up shows no message box.
  mkdir -p "$home/.config/tarvelo"
  printf '{"led_enabled": false, "sound_on": false}\n' >"$home/.config/tarvelo/Tarvelo.json"
  "${as_user[@]}" "$prefix/bin/trainer" >"$tmp/trainer.out" 2>&1 &
  pids+=($!)
  # The MIDI In step comes after the window icon in the start-up.
  wait_for_line "$tmp/trainer.out" "MIDI" || fail "trainer did not start: $(cat "$tmp/trainer.out")"
  grep -qxF "Songs: $home/.local/share/tarvelo/mid, settings: $home/.config/tarvelo" "$tmp/trainer.out" ||
    fail "trainer did not name its folders: $(cat "$tmp/trainer.out")"
  ! grep -q "Icon" "$tmp/trainer.out" || fail "trainer icon: $(cat "$tmp/trainer.out")"

  "${as_user[@]}" XDG_DATA_HOME="$tmp/gg-data" "$prefix/bin/groovegen" >"$tmp/groovegen.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 200); do
    [[ -d $tmp/gg-data/tarvelo/mid ]] && break
    sleep 0.1
  done
  [[ -d $tmp/gg-data/tarvelo/mid ]] || fail "groovegen made no song folder: $(cat "$tmp/groovegen.out")"
  wait_for_line "$tmp/groovegen.out" "^Songs: " || true
  grep -qxF "Songs: $tmp/gg-data/tarvelo/mid" "$tmp/groovegen.out" ||
    fail "groovegen did not name its song folder: $(cat "$tmp/groovegen.out")"
fi
echo "installed tree works"
