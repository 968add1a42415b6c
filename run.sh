#!/usr/bin/env bash
# Installs what is missing, builds, and runs Pagelux with the given arguments.
# On a machine without a display and without arguments it converts the
# bundled sample text and says where the pages went. PAGELUX_BINARY names
# another build's binary to run (the tests point it at their own build).
set -euo pipefail
PAGELUX_ROOT=$(cd "$(dirname "$0")" && pwd)
if [ -z "${PAGELUX_SKIP_SETUP:-}" ]; then
  source "$PAGELUX_ROOT/scripts/setup.sh"
  pagelux_install_missing
  pagelux_build "$PAGELUX_ROOT/build"
fi
pagelux="${PAGELUX_BINARY:-$PAGELUX_ROOT/build/src/app/pagelux}"
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  out="$PAGELUX_ROOT/out/sample"
  mkdir -p "$out"
  echo "No display: converting the bundled sample text into $out"
  "$pagelux" --convert "$PAGELUX_ROOT/samples/sample.txt" --folder "$out"
  echo "The pages are in $out"
  exit 0
fi
exec "$pagelux" "$@"
