#!/usr/bin/env bash
# Asks the accessibility bus (AT-SPI over D-Bus) what assistive technology sees of the trainer's
# windows: runs a copy of the trainer under Xvfb with a session bus of its own, opens the three
# practice windows from the "Practice" menu and the Kit window from the "Config" menu, and prints
# each top-level window's role and name; then opens Further Settings and prints the names of its
# spin boxes. Fails when one of the windows is not shown as a window or dialog named by its
# title, or a spin box of Further Settings has no name.
#   scripts/check-window-roles.sh [TRAINER]   (a built trainer; without one, builds it)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--inside" ]; then
  scripts/install-deps.sh xvfb dbus-daemon at-spi2-core python3-pyatspi
  TRAINER=${1:-}
  if [ -z "$TRAINER" ]; then
    scripts/install-deps.sh
    BUILD=${TARVELO_RUN_BUILD:-build}
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
      -DTARVELO_BENCH=OFF >/dev/null
    cmake --build "$BUILD" --target trainer >/dev/null
    TRAINER="$BUILD/bin/trainer"
  fi
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
  # An unpacked copy of its own, whose settings raise no box at start-up.
  cp "$TRAINER" "$WORK/trainer"
  cp -r "$(dirname "$TRAINER")/icons" "$WORK/"
  printf '{"led_enabled": false}' >"$WORK/Tarvelo.json"
  exec dbus-run-session -- "$0" --inside "$WORK"
fi

WORK=$2
Xvfb -displayfd 3 -screen 0 1280x1024x24 3>"$WORK/display" >/dev/null 2>&1 &
XVFB=$!
for _ in $(seq 50); do
  [ -s "$WORK/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(cat "$WORK/display")"
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
BUS=$!
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$WORK/trainer" >"$WORK/trainer.log" 2>&1 &
TRAINER=$!
trap 'kill $TRAINER $BUS $XVFB 2>/dev/null || true' EXIT

/usr/bin/python3 - trainer Timing History Loop Kit <<'EOF'
import sys
import time

import pyatspi

app_name, titles = sys.argv[1], sys.argv[2:]


def find(node, wanted):
    if node is None:
        return None
    if wanted(node):
        return node
    for child in node:
        found = find(child, wanted)
        if found is not None:
            return found
    return None


app = None
deadline = time.time() + 30
while app is None and time.time() < deadline:
    app = find(pyatspi.Registry.getDesktop(0), lambda n: n.name == app_name and n.getRoleName() == "application")
    time.sleep(0.3)
if app is None:
    sys.exit("the trainer did not appear on the accessibility bus")
for title in titles:
    entry = find(app, lambda n: n.getRoleName() == "menu item" and n.name == title + "\u2026")
    if entry is None:
        sys.exit("no menu entry " + title + "\u2026")
    entry.queryAction().doAction(0)
    time.sleep(1.0)
roles = {}
for window in app:
    print("%-8s %s" % (window.getRoleName(), window.name))
    roles[window.name] = window.getRoleName()
wrong = [t for t in titles if roles.get(t) not in ("window", "dialog")]
if wrong:
    sys.exit("not shown as windows: " + ", ".join(wrong))


def each(node, wanted):
    for child in node:
        if wanted(child):
            yield child
        yield from each(child, wanted)


# Further Settings runs modally: the answer to its menu entry comes only once it closes, so the
# call is left to time out while the dialog is asked for its fields.
entry = find(app, lambda n: n.getRoleName() == "menu item" and n.name == "Further settings")
if entry is None:
    sys.exit("no menu entry Further settings")
try:
    entry.queryAction().doAction(0)
except Exception:
    pass
dialog = None
deadline = time.time() + 30
while dialog is None and time.time() < deadline:
    dialog = find(app, lambda n: n.getRoleName() == "dialog" and n.name == "Further Settings")
    time.sleep(0.3)
if dialog is None:
    sys.exit("Further Settings did not open")
names = [box.name for box in each(dialog, lambda n: n.getRoleName() == "spin button")]
print("spin buttons of Further Settings: " + ", ".join(repr(n) for n in names))
if len(names) < 3 or not all(names):
    sys.exit("a spin box of Further Settings has no name")
EOF
