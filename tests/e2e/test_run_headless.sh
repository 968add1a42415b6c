#!/usr/bin/env bash
# run.sh --convert on the bundled sample without a display writes the pages.
# Usage: test_run_headless.sh SOURCE_ROOT PAGELUX_BINARY
set -u
root=$1
binary=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PAGELUX_SKIP_SETUP=1 PAGELUX_BINARY="$binary" \
      "$root/run.sh" --convert "$root/samples/sample.txt" 2>&1)
rc=$?
n=$(ls "$work"/sample*.gif 2>/dev/null | wc -l)
if [ $rc -eq 0 ] && [ "$n" -ge 2 ] && echo "$out" | grep -q "$n pages written"; then
  echo "1 passed, 0 failed"; exit 0
fi
echo "$out"; echo "FAIL: run.sh --convert wrote $n pages (exit $rc)"; echo "0 passed, 1 failed"; exit 1
