#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every
# test: the normal build, then the whole suite again under AddressSanitizer
# and UBSan (leak checks on), then each fuzz target briefly
# (PAGELUX_FUZZ_SECONDS, default 5).
set -euo pipefail
PAGELUX_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$PAGELUX_ROOT/scripts/setup.sh"
pagelux_install_missing
jobs=$(nproc)

"$PAGELUX_ROOT/scripts/check-format.sh"

pagelux_build "$PAGELUX_ROOT/build"
(cd "$PAGELUX_ROOT/build" && ctest --output-on-failure -j"$jobs")

pagelux_build "$PAGELUX_ROOT/build-sanitize" -DPAGELUX_SANITIZE=ON -DPAGELUX_BENCH=OFF
(cd "$PAGELUX_ROOT/build-sanitize" && ctest --output-on-failure -j"$jobs")

"$PAGELUX_ROOT/fuzz.sh" "${PAGELUX_FUZZ_SECONDS:-5}"
