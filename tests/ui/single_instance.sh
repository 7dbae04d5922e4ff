#!/usr/bin/env bash
# Starts the app binary $1 twice on a private X server and a private session bus. The second start
# must hand over to the first and exit, leaving one Lintbrook window, raised above a window that
# covered it. Then a start without a session bus must open a window of its own.
set -euo pipefail
app="$1"

if [ -z "${SINGLE_INSTANCE_INNER:-}" ]; then
  source "$(dirname "$0")/xserver.sh"
  home="$(mktemp -d)"
  trap 'stop_xserver; rm -rf "$home"' EXIT
  export HOME="$home" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=xcb SINGLE_INSTANCE_INNER=1
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  start_xserver "$home"
  dbus-run-session -- bash "$0" "$app"
  exit
fi

pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# The root's mapped children, bottom to top of the stacking order: "id name" per line.
# (XQueryTree lists bottom first; xwininfo prints that list in reverse.)
mapped_stack() {
  xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) \(.*\): (.*/\1 \2/p' | tac |
    while read -r id name; do
      if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then echo "$id $name"; fi
    done
}
lintbrook_windows() { mapped_stack | grep -c ' "Lintbrook"$' || true; }
top_window() { mapped_stack | tail -n 1 | cut -d' ' -f2-; }

# Waits up to 60 s for the shell condition $1.
wait_for() {
  for _ in $(seq 600); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}

"$app" & pids+=($!); first=$!
wait_for '[ "$(lintbrook_windows)" -eq 1 ]' || fail "the first start showed no window"

# Cover it with another client's window: a new window maps on top of the stack.
xmessage -geometry 1280x1024+0+0 -title cover "covering the window" & pids+=($!)
wait_for '[ "$(top_window)" = "\"cover\"" ]' || fail "the covering window did not come on top ($(top_window))"

status=0
timeout 60 "$app" || status=$?
[ "$status" -eq 0 ] || fail "the second start exited with status $status"
kill -0 "$first" 2>/dev/null || fail "the first instance is gone"
wait_for '[ "$(top_window)" = "\"Lintbrook\"" ]' || fail "the running window was not raised (top: $(top_window))"
[ "$(lintbrook_windows)" -eq 1 ] || fail "$(lintbrook_windows) Lintbrook windows after the second start"

# No session bus: the start cannot ask anyone, so it opens its own window.
DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/no-such-bus" "$app" & pids+=($!)
wait_for '[ "$(lintbrook_windows)" -eq 2 ]' || fail "a start without a session bus opened no window"
echo "single instance test passed"
