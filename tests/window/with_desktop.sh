#!/usr/bin/env bash
# Runs a command on a fresh Xvfb display with a window manager (openbox) and
# a panel (tint2), as a user's desktop has them, and stops both afterwards.
# Skips (exit 77) when one of them is not installed.
set -u
for tool in xvfb-run openbox tint2; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
exec xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  openbox --sm-disable >/dev/null 2>&1 & wm=$!
  tint2 >/dev/null 2>&1 & panel=$!
  # The window manager is ready once it owns the screen.
  for i in $(seq 1 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
  "$@"; rc=$?
  kill $panel $wm 2>/dev/null; wait $panel $wm 2>/dev/null
  exit $rc' bash "$@"
