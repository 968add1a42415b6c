#!/usr/bin/env bash
# Runs a command on a desktop as users have one: Xvfb with a window manager
# (openbox) and a 32-pixel top panel (tint2), then stops all three.
#   run_desktop.sh COMMAND [ARGS...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb openbox tint2; do
  command -v "$tool" >/dev/null || { echo "run_desktop.sh: $tool is missing" >&2; exit 1; }
done
work=$(mktemp -d)
pids=()
stop() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; wait "${pids[i]}" 2>/dev/null; done
  rm -rf "$work"
}
trap stop EXIT
# Xvfb picks a free display itself and names it once it accepts clients:
# desktops started at the same moment never race for one number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
number=$(head -n 1 "$work/display")
[ -n "$number" ] || { echo "run_desktop.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$number"
HOME=$work openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
HOME=$work tint2 -c "$here/tint2rc" >"$work/tint2.log" 2>&1 &
pids+=($!)
# Wait until the panel has claimed its strip of the screen.
for _ in $(seq 100); do
  xprop -root _NET_WORKAREA 2>/dev/null | grep -q ', 32,' && break
  sleep 0.05
done
for pid in "${pids[@]}"; do
  kill -0 "$pid" 2>/dev/null || { echo "run_desktop.sh: the desktop did not start" >&2; cat "$work"/*.log >&2; exit 1; }
done
unset QT_QPA_PLATFORM
"$@"
