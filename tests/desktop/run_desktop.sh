#!/usr/bin/env bash
# Runs a command on a desktop as users have one: Xvfb with a window manager
# (openbox) and a 32-pixel top panel (tint2), then stops all three.
#   run_desktop.sh COMMAND [ARGS...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb openbox tint2; do
  command -v "$tool" >/dev/null || { echo "run_desktop.sh: $tool is missing" >&2; exit 1; }
done
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "run_desktop.sh: no free display" >&2; exit 1; }
work=$(mktemp -d)
pids=()
stop() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; wait "${pids[i]}" 2>/dev/null; done
  rm -rf "$work"
}
trap stop EXIT
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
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
