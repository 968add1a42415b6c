#!/usr/bin/env bash
# Hostile books in batch mode (tests/documents/make_hostile_books.py, at the
# test's scale): each reference case as EPUB, FB2, HTML and Markdown, and the
# nesting, size and count cases. For each: exit status 0, no file outside the
# book opened (strace -f, when installed), time and peak memory within the
# bounds below, and every page file whole (giflib reads a sample of them).
#   test_hostile_books.sh PAGELUX GIFLIB_DUMP
set -u
pagelux=$1
dump=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen LANG=en_US.UTF-8 LC_ALL= LANGUAGE=
python3 "$here/make_hostile_books.py" "$work" --scale test || exit 1

# The bounds: seconds <= 20 + 10 per MB of book, peak memory <= 250 MB + 100
# per MB (bench/README.md has what they are measured at); under the
# sanitizers four times the time and eight times the memory (its shadow and
# quarantine).
factor=1
memory=1
if ldd "$pagelux" 2> /dev/null | grep -q libasan; then
  factor=4
  memory=8
  # The leak checker cannot run under strace (both want ptrace); the other
  # tests check leaks.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
fi
tracer=()
if command -v strace > /dev/null && strace -f -qq -o /dev/null true 2> /dev/null; then
  tracer=(strace -f -qq -e trace=open,openat -o TRACE)
else
  echo "SKIP: the check of files opened needs strace, which cannot run here"
fi

one() {  # name book forbidden
  local name=$1 book=$2 forbidden=$3 out="$work/out/$1"
  mkdir -p "$out"
  local run=("${tracer[@]/TRACE/$out/trace}")
  "${run[@]}" /usr/bin/time -f '%e %M' -o "$out/time" "$pagelux" --convert "$book" --folder "$out" --series p \
    > "$out/stdout" 2> "$out/stderr"
  local rc=$? problems=()
  [ $rc -eq 0 ] || problems+=("exit $rc: $(grep -v XDG_RUNTIME "$out/stderr" | tail -2)")
  local seconds kb mb
  read -r seconds kb < <(tail -n 1 "$out/time")
  mb=$(du -k "$book" | awk '{print $1 / 1024}')
  awk -v s="$seconds" -v mb="$mb" -v f="$factor" 'BEGIN { exit !(s <= (20 + 10 * mb) * f) }' ||
    problems+=("$seconds s for $mb MB")
  awk -v kb="$kb" -v mb="$mb" -v f="$memory" 'BEGIN { exit !(kb / 1024 <= (250 + 100 * mb) * f) }' ||
    problems+=("$((kb / 1024)) MB peak for $mb MB")
  if [ -f "$out/trace" ] && [ -n "$forbidden" ]; then
    local opened
    opened=$(python3 "$here/opened_outside.py" "$out/trace" "$(dirname "$book")" "$forbidden")
    [ -z "$opened" ] || problems+=("opened $opened")
  fi
  local pages count
  pages=$(find "$out" -name 'p*.gif' | sort)
  count=$(printf '%s\n' "$pages" | grep -c . || true)
  [ "$(tail -n 1 "$out/stdout")" = "$count pages written" ] && [ "$count" -ge 2 ] ||
    problems+=("'$(tail -n 1 "$out/stdout")' for $count files")
  for page in $(printf '%s\n' "$pages" | awk -v n="$count" 'NR == 1 || NR == n || NR % 997 == 0'); do
    "$dump" "$page" > /dev/null 2>&1 || problems+=("giflib cannot read $(basename "$page")")
  done
  if [ ${#problems[@]} -eq 0 ]; then
    echo "PASS: $name ($seconds s, $((kb / 1024)) MB, $count pages)"
  else
    echo "FAIL: $name: ${problems[*]}"
  fi
  rm -rf "$out"
}
export -f one
export pagelux dump here work factor memory
export tracer_line="${tracer[*]}"

results=$(while IFS=$'\t' read -r name book class forbidden; do
  printf '%s\0%s\0%s\0' "$name" "$book" "$forbidden"
done < "$work/cases.tsv" | xargs -0 -n 3 -P 4 bash -c 'tracer=($tracer_line); one "$@"' _)
echo "$results" | sort
passed=$(echo "$results" | grep -c '^PASS')
failed=$(echo "$results" | grep -c '^FAIL')
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
