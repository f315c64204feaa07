#!/usr/bin/env bash
# Installs the Debian package on a fresh Debian 12 root, as a user's set-up would
# (apt-get install ./tarvelo_*.deb pulls the dependencies), and checks as a normal user that
# both programs start, that the menu entries name installed programs, that songs land in
# ~/.local/share/tarvelo/mid and that the trainer keeps its settings in ~/.config/tarvelo.
#   scripts/test-package.sh [PACKAGE.deb]     (default: builds one with scripts/package.sh)
# Needs root and Debian's package mirrors. The first run takes minutes; the untouched root
# made by debootstrap and the downloaded packages are kept below build/ for the next runs.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
  echo "scripts/test-package.sh makes a Debian root with debootstrap and must run as root." >&2
  exit 1
fi

deb=${1:-}
if [[ -z $deb ]]; then
  deb=$(scripts/package.sh | tail -n 1)
fi
[[ -f $deb ]] || { echo "no package: $deb" >&2; exit 1; }

if ! command -v debootstrap >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
fi

MIRROR=${TARVELO_DEBIAN_MIRROR:-http://deb.debian.org/debian}
CACHE=$PWD/build/debootstrap
BASE=$CACHE/bookworm-base
ARCHIVES=$CACHE/apt-archives
ROOT=$CACHE/bookworm-test
mkdir -p "$CACHE" "$ARCHIVES/partial"

if [[ ! -f $BASE/.complete ]]; then
  echo "== debootstrap bookworm into $BASE"
  rm -rf --one-file-system "$BASE"
  debootstrap --variant=minbase bookworm "$BASE" "$MIRROR" >"$CACHE/debootstrap.log" 2>&1 ||
    { tail -n 20 "$CACHE/debootstrap.log" >&2; exit 1; }
  # The sources of an ordinary installation: the release, its updates and security fixes.
  cat >"$BASE/etc/apt/sources.list" <<EOF
deb $MIRROR bookworm main
deb $MIRROR bookworm-updates main
deb http://security.debian.org/debian-security bookworm-security main
EOF
  touch "$BASE/.complete"
fi

mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
  done
}
trap cleanup EXIT
mount_in_root() { # TYPE-OR-BIND SOURCE TARGET
  mkdir -p "$3"
  if [[ $1 == bind ]]; then mount --bind "$2" "$3"; else mount -t "$1" "$2" "$3"; fi
  mounted+=("$3")
}

# Unmounts what a run mounted in the test root and deletes it.
remove_root() {
  cleanup
  mounted=()
  for m in proc dev/shm var/cache/apt/archives; do
    if mountpoint -q "$ROOT/$m" 2>/dev/null; then umount -l "$ROOT/$m"; fi
    # The package cache is bound in from build/: never delete through it.
    if mountpoint -q "$ROOT/$m" 2>/dev/null; then
      echo "$ROOT/$m is still mounted; unmount it and run again." >&2
      exit 1
    fi
  done
  rm -rf --one-file-system "$ROOT"
}

# Every run starts from the untouched root.
remove_root
cp -a "$BASE" "$ROOT"
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
cp "$deb" "$ROOT/tmp/"
mount_in_root proc proc "$ROOT/proc"
mount_in_root tmpfs tmpfs "$ROOT/dev/shm"
chmod 1777 "$ROOT/dev/shm"
mount_in_root bind "$ARCHIVES" "$ROOT/var/cache/apt/archives"

in_root() { chroot "$ROOT" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }

echo "== apt-get install ./$(basename "$deb")"
in_root apt-get update -qq
in_root sh -c "cd /tmp && apt-get install -y -q ./$(basename "$deb")" >"$CACHE/install.log" 2>&1 ||
  { tail -n 30 "$CACHE/install.log" >&2; exit 1; }
grep -E "^[0-9]+ upgraded" "$CACHE/install.log" || true
in_root dpkg-query -W -f='installed: ${Package} ${Version}\nDepends: ${Depends}\n' tarvelo
# A MIDI system for the settings check: a JACK server with the dummy driver and a MIDI sink
# standing in for the light controller. Not needed by the package itself.
in_root apt-get install -y -q --no-install-recommends jackd2 >>"$CACHE/install.log" 2>&1 ||
  { tail -n 30 "$CACHE/install.log" >&2; exit 1; }
in_root useradd --create-home --shell /bin/bash drummer

cat >"$ROOT/tmp/check-as-user.sh" <<'EOF'
#!/bin/bash
# Runs as the user drummer inside the fresh root.
set -euo pipefail
export QT_QPA_PLATFORM=offscreen
pids=()
stop_all() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}
trap stop_all EXIT
fail() { echo "FAIL: $*"; exit 1; }
ok() { echo "ok: $*"; }
# Waits up to 30 s for a command to succeed.
wait_until() {
  for _ in $(seq 300); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

songs=$HOME/.local/share/tarvelo/mid
settings=$HOME/.config/tarvelo

for desktop in /usr/share/applications/org.tarvelo.*.desktop; do
  program=$(sed -n 's/^Exec=//p' "$desktop")
  path=$(command -v "${program%% *}") || fail "$desktop: Exec=$program is not on PATH"
  ok "$(basename "$desktop") starts $path"
done

groovegen >/tmp/groovegen.out 2>&1 &
pids+=($!)
wait_until test -d "$songs" || fail "groovegen made no song folder: $(cat /tmp/groovegen.out)"
sleep 3
kill -0 "${pids[0]}" 2>/dev/null || fail "groovegen ended: $(cat /tmp/groovegen.out)"
! grep -q "Icon" /tmp/groovegen.out || fail "groovegen icon: $(cat /tmp/groovegen.out)"
stop_all
ok "groovegen ran for 3 s and made $songs"

tarvelo-cli groove --genre rock --mode full --bars 4
test -f "$songs/rock_full_groove_01.mid" || fail "no groove in $songs"
ok "tarvelo-cli wrote $(ls "$songs")"

# The trainer saves its settings when it opens LED Out at start-up; a saved file holds every
# known key rebuilt from the state, so a tempo kept from the file shows it was read as well.
jackd --no-realtime -d dummy >/tmp/jackd.out 2>&1 &
pids+=($!)
wait_until jack_lsp || fail "no JACK server: $(cat /tmp/jackd.out)"
jack_midi_dump >/dev/null 2>&1 &
pids+=($!)
wait_until sh -c 'jack_lsp | grep -q "midi-monitor:input"' || fail "no MIDI sink"
mkdir -p "$settings"
cat >"$settings/Tarvelo.json" <<'JSON'
{"tempo": 137, "led_port": "midi-monitor:input", "led_enabled": true, "sound_on": false,
 "kept_by_trainer": "yes"}
JSON
trainer >/tmp/trainer.out 2>&1 &
pids+=($!)
wait_until grep -q '"lane_colors"' "$settings/Tarvelo.json" ||
  fail "the trainer saved no settings: $(cat /tmp/trainer.out)"
sleep 1
kill -0 "${pids[-1]}" 2>/dev/null || fail "trainer ended: $(cat /tmp/trainer.out)"
stop_all
grep -E "^(Songs|Available MIDI|Opening|Konnte|Icon)" /tmp/trainer.out | sed 's/^/   trainer: /'
grep -qxF "Songs: $songs, settings: $settings" /tmp/trainer.out || fail "trainer named no folders"
! grep -q "Icon" /tmp/trainer.out || fail "trainer icon"
echo "   $settings/Tarvelo.json:"
sed 's/^/     /' "$settings/Tarvelo.json"
echo
grep -q '"tempo": 137' "$settings/Tarvelo.json" || fail "settings not read from $settings"
grep -q '"last_mid": "rock_full_groove_01.mid"' "$settings/Tarvelo.json" ||
  fail "the trainer's song list lacks the groove"
grep -q '"kept_by_trainer": "yes"' "$settings/Tarvelo.json" || fail "unknown key lost"
ok "trainer read and saved $settings/Tarvelo.json and listed the groove"

for stray in /usr/bin/mid /usr/bin/Tarvelo.json /usr/share/tarvelo/mid; do
  test ! -e "$stray" || fail "$stray written"
done
ok "nothing written beside the installed programs"
EOF
chmod 755 "$ROOT/tmp/check-as-user.sh"

echo "== checks as the user drummer"
status=0
chroot "$ROOT" runuser -u drummer -- env -i HOME=/home/drummer USER=drummer \
  PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 /tmp/check-as-user.sh || status=$?
if [[ $status -eq 0 ]]; then
  remove_root
  echo "== the package installs and runs on a fresh Debian 12"
else
  echo "== FAILED"
fi
exit $status
