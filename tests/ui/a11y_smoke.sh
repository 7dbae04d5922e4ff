#!/usr/bin/env bash
# Runs a11y_smoke.py (or the script given as $2) against the app binary $1 with a throw-away
# home, a private X server and a private session bus carrying the accessibility bus. Everything it
# starts and makes is gone when it ends, whatever the outcome.
set -euo pipefail
app="$1"
here="$(cd "$(dirname "$0")" && pwd)"
script="${2:-$here/a11y_smoke.py}"
home="$(mktemp -d)"
source "$here/xserver.sh"
trap 'stop_xserver; rm -rf "$home"' EXIT
export HOME="$home" XDG_RUNTIME_DIR="$home/run" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Orphans for the Orphans tab to find: two caches and two state files of programs that are gone.
mkdir -p "$home/.cache/com.gone.one" "$home/.cache/com.gone.two" "$home/.local/state"
head -c 4096 /dev/zero > "$home/.cache/com.gone.one/blob"
head -c 2048 /dev/zero > "$home/.cache/com.gone.two/blob"
head -c 700 /dev/zero > "$home/.local/state/com.gone.alpha.plist"
head -c 300 /dev/zero > "$home/.local/state/com.gone.beta.plist"

start_xserver "$home"

dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately & launcher=$!
  trap "kill $launcher 2>/dev/null" EXIT
  /usr/bin/python3 "$0" "$1"' "$script" "$app"
