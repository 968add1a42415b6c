#!/usr/bin/env bash
# Builds Pagelux in release mode (build-release/) and prints one table of
# speed ratios against peers measured in the same run: giflib for the
# encoders and the command-line tool, Pillow for the reductions and the page
# road, memcpy as the ceiling. Not part of ./test.sh.
# Usage: ./bench.sh [ROUNDS]   (interleaved rounds per row, default 5)
set -euo pipefail
PAGELUX_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$PAGELUX_ROOT/scripts/setup.sh"
pagelux_install_missing
pagelux_build "$PAGELUX_ROOT/build-release" -DCMAKE_BUILD_TYPE=Release -DPAGELUX_BENCH=ON >/dev/null
exec /usr/bin/python3 "$PAGELUX_ROOT/bench/bench.py" "$PAGELUX_ROOT/build-release" "${1:-5}"
