#!/usr/bin/env bash
# Hostile books through batch mode: each case of
# tests/documents/make_hostile_books.py converted under strace (every file
# opened) and /usr/bin/time (time and peak memory). Not a test: run by hand,
# it prints one table row per case: exit status, seconds, peak MB, input MB,
# pages, and the files outside the book that were opened.
#   bench/hostile_books.sh [PAGELUX] [full|test] [TIMEOUT_S] [FILTER]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
pagelux=${1:-$root/build/src/app/pagelux}
scale=${2:-full}
limit=${3:-120}
filter=${4:-.}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
python3 "$root/tests/documents/make_hostile_books.py" "$work" --scale "$scale"

one() {  # name book class forbidden
  local name=$1 book=$2 forbidden=$4 out="$work/out/$1" folder
  folder=$(dirname "$book")
  mkdir -p "$out"
  local tracer=()
  command -v strace > /dev/null && tracer=(strace -f -qq -e trace=open,openat -o "$out/trace")
  timeout -s KILL "$limit" "${tracer[@]}" /usr/bin/time -v -o "$out/time" \
    "$pagelux" --convert "$book" --folder "$out" --series p > "$out/stdout" 2> "$out/stderr"
  local rc=$? seconds rss pages opened="" mb
  seconds=$(grep 'Elapsed (wall clock)' "$out/time" 2> /dev/null | awk '{print $NF}' | awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')
  rss=$(grep 'Maximum resident set size' "$out/time" 2> /dev/null | awk '{print int($NF / 1024)}')
  [ $rc -eq 137 ] && seconds=">$limit"
  pages=$(find "$out" -name "p*.gif" | wc -l)
  mb=$(du -k "$book" | awk '{printf "%.1f", $1 / 1024}')
  [ -f "$out/trace" ] && [ -n "$forbidden" ] && opened=$(python3 "$root/tests/documents/opened_outside.py" "$out/trace" "$folder" "$forbidden")
  printf '| %-34s | %4s | %7s | %7s | %7s | %6s | %s |\n' "$name" "$rc" "${seconds:-?}" "${rss:-?}" "$mb" "$pages" "${opened:-none}"
  find "$out" -name "p*.gif" -delete
}
export -f one
export pagelux limit work root

printf '| %-34s | %4s | %7s | %7s | %7s | %6s | %s |\n' case exit seconds "peak MB" "book MB" pages "opened outside"
grep -E "$filter" "$work/cases.tsv" | while IFS=$'\t' read -r name book class forbidden; do
  printf '%s\0%s\0%s\0%s\0' "$name" "$book" "$class" "$forbidden"
done | xargs -0 -n 4 -P "${PAGELUX_BENCH_JOBS:-4}" bash -c 'one "$@"' _
