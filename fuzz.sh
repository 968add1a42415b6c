#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan and UBSan) in
# build-fuzz/ and runs each for SECONDS (default 60) from its committed seed
# corpus, with its dictionary (tests/fuzz/dict/NAME.dict) where there is one.
# PAGELUX_FUZZ_JOBS targets run at once (default: a quarter of the cores, at
# least 1), one process each, so a long run of every target takes about
# SECONDS * targets / jobs. Fails on any finding: a crash, a sanitizer report,
# a leak, a timeout or running out of memory. New inputs found go to
# build-fuzz/corpus/, findings to build-fuzz/findings/ (copy one into
# tests/fuzz/corpus/NAME/ to keep it checked by ctest).
#   ./fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
PAGELUX_ROOT=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-60}
source "$PAGELUX_ROOT/scripts/setup.sh"
pagelux_install_missing
build="$PAGELUX_ROOT/build-fuzz"
mkdir -p "$build"

CC=clang CXX=clang++ cmake -S "$PAGELUX_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPAGELUX_FUZZ=ON -DPAGELUX_SANITIZE=ON -DPAGELUX_BENCH=OFF > "$build/build.log" || { cat "$build/build.log"; exit 1; }
cmake --build "$build" --target pagelux_fuzz_targets -j"$(nproc)" >> "$build/build.log" 2>&1 || { tail -50 "$build/build.log"; exit 1; }

mkdir -p "$build/findings"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PAGELUX_ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
jobs=${PAGELUX_FUZZ_JOBS:-$(( $(nproc) / 4 ))}
[ "$jobs" -ge 1 ] || jobs=1
shift || true
wanted=" $* "

# One target: its log in build-fuzz/NAME.log, its verdict in NAME.verdict.
run_target() {
  local target=$1 name
  name=$(basename "$target"); name=${name#fuzz_}
  local seeds="$PAGELUX_ROOT/tests/fuzz/corpus/$name" work="$build/corpus/$name" dict=()
  mkdir -p "$work"
  [ -f "$PAGELUX_ROOT/tests/fuzz/dict/$name.dict" ] && dict=(-dict="$PAGELUX_ROOT/tests/fuzz/dict/$name.dict")
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
       "${dict[@]}" -artifact_prefix="$build/findings/$name-" "$work" "$seeds" > "$build/$name.log" 2>&1; then
    echo "ok $(grep -E '^stat::number_of_executed_units' "$build/$name.log" | awk '{print $2}')" > "$build/$name.verdict"
  else
    echo "finding" > "$build/$name.verdict"
  fi
}

names=()
running=0
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target"); name=${name#fuzz_}
  [ "$wanted" = "  " ] || [[ $wanted == *" $name "* ]] || continue
  names+=("$name")
  rm -f "$build/$name.verdict"
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait
echo "== $seconds s each, $jobs at a time"
failed=()
for name in "${names[@]}"; do
  verdict=$(cat "$build/$name.verdict" 2> /dev/null || echo "finding")
  if [ "${verdict%% *}" = "ok" ]; then
    echo "$name: ${verdict#ok } runs"
  else
    echo "FINDING in $name (log: $build/$name.log):"
    grep -E 'ERROR|SUMMARY|check failed|runtime error|Test unit written' "$build/$name.log" | head -20 || true
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}"
  exit 1
fi
echo "fuzz: no finding"
