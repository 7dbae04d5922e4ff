#!/usr/bin/env bash
# Runs a11y_smoke.py (or the script given as $2) against the app binary $1 with a throw-away
# home, a private X server and a private session bus carrying the accessibility bus. Everything it
# starts and makes is gone when it ends, whatever the outcome.
set -euo pipefail
app="$1"
here="$(cd "$(dirname "$0")" && pwd)"
script="${2:-$here/a11y_smoke.py}"
home="$(mktemp -d)"
xserver=""
cleanup() {
  if [ -n "$xserver" ]; then
    kill "$xserver" 2>/dev/null || true
    wait "$xserver" 2>/dev/null || true
  fi
  rm -rf "$home"
}
trap cleanup EXIT
export HOME="$home" XDG_RUNTIME_DIR="$home/run" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Orphans for the Orphans tab to find: two caches and two preferences of apps that are gone.
lib="$home/Library"
mkdir -p "$lib/Caches/com.gone.one" "$lib/Caches/com.gone.two" "$lib/Preferences"
head -c 4096 /dev/zero > "$lib/Caches/com.gone.one/blob"
head -c 2048 /dev/zero > "$lib/Caches/com.gone.two/blob"
head -c 700 /dev/zero > "$lib/Preferences/com.gone.alpha.plist"
head -c 300 /dev/zero > "$lib/Preferences/com.gone.beta.plist"

# The X server picks a free display itself and writes its number once it accepts connections:
# probing for a free number first races with any other server starting at the same moment.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$home/display" 2>"$home/xvfb.log" &
xserver=$!
for _ in $(seq 1 300); do
  grep -q '^[0-9]' "$home/display" 2>/dev/null && break
  kill -0 "$xserver" 2>/dev/null || { cat "$home/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$home/display")"

dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately & launcher=$!
  trap "kill $launcher 2>/dev/null" EXIT
  /usr/bin/python3 "$0" "$1"' "$script" "$app"
