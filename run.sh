#!/usr/bin/env bash
# Installs what is missing, builds, and runs Pagelux with the given arguments.
set -euo pipefail
PAGELUX_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$PAGELUX_ROOT/scripts/setup.sh"
pagelux_install_missing
pagelux_build "$PAGELUX_ROOT/build"
if [ -x "$PAGELUX_ROOT/build/src/app/pagelux" ]; then
  exec "$PAGELUX_ROOT/build/src/app/pagelux" "$@"
fi
echo "The Pagelux program arrives with the next step; the GIF encoder is ready:"
exec "$PAGELUX_ROOT/build/pagelux-gif" "${@:---help}"
