#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every
# test: the normal build, then the whole suite again under AddressSanitizer
# and UBSan (leak checks on), then the tests that reach the worker threads
# and the split encoder under ThreadSanitizer, then each fuzz target briefly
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

# ThreadSanitizer: the GIF library's tests (the worker pool, the frame split
# across threads) and the encoder's fuzz corpus, and the page road on its
# worker threads (the page tests' JobTests: every page made on eight threads
# against one); only those targets, so the build stays small, and the tests
# in shards at once.
pagelux_build_targets "$PAGELUX_ROOT/build-tsan" "unit_tests fuzz_encoder pages_tests" \
  -DPAGELUX_SANITIZE_THREAD=ON -DPAGELUX_APP=ON -DPAGELUX_BENCH=OFF
export TSAN_OPTIONS="halt_on_error=1 exitcode=66"
tsan_shards=4 tsan_pids=()
for ((i = 0; i < tsan_shards; ++i)); do
  GTEST_TOTAL_SHARDS=$tsan_shards GTEST_SHARD_INDEX=$i "$PAGELUX_ROOT/build-tsan/tests/unit_tests" --gtest_brief=1 &
  tsan_pids+=($!)
done
TSAN_OPTIONS="$TSAN_OPTIONS suppressions=$PAGELUX_ROOT/tests/tsan.supp" QT_QPA_PLATFORM=minimal:enable_fonts \
  "$PAGELUX_ROOT/build-tsan/tests/pages/pages_tests" JobTests -silent &
tsan_pids+=($!)
for pid in "${tsan_pids[@]}"; do wait "$pid"; done
"$PAGELUX_ROOT/build-tsan/tests/fuzz/fuzz_encoder" "$PAGELUX_ROOT/tests/fuzz/corpus/encoder"
unset TSAN_OPTIONS

"$PAGELUX_ROOT/fuzz.sh" "${PAGELUX_FUZZ_SECONDS:-5}"
