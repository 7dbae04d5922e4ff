# Sourced by the test scripts that need an X server of their own.
#
# start_xserver DIR starts Xvfb, waits until it accepts connections, exports DISPLAY and keeps the
# server's process id in $xserver; DIR receives its display number and its log. The server picks a
# free display itself and writes the number once it is ready: probing for a free number first
# (as `xvfb-run -a` does) races with any other server starting at the same moment.
# stop_xserver ends it (nothing when none runs); call it from the script's EXIT trap.
#
# -noreset: by default Xvfb resets itself whenever its last client disconnects, and refuses new
# connections while it does. The accessibility bus launcher connects briefly before the app does,
# so without it the app's own connection now and then lands in that reset ("could not connect to
# display").
xserver=""

start_xserver() {
  local dir="$1"
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$dir/display" 2>"$dir/xvfb.log" &
  xserver=$!
  for _ in $(seq 1 300); do
    if grep -q '^[0-9]' "$dir/display" 2>/dev/null; then
      DISPLAY=":$(head -n1 "$dir/display")"
      export DISPLAY
      return 0
    fi
    kill -0 "$xserver" 2>/dev/null || break
    sleep 0.1
  done
  echo "Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  return 1
}

stop_xserver() {
  if [ -n "$xserver" ]; then
    kill "$xserver" 2>/dev/null || true
    wait "$xserver" 2>/dev/null || true
    xserver=""
  fi
}
