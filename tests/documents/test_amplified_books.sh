#!/usr/bin/env bash
# Small books that ask for much, and files that are not what their names say
# (tests/documents/make_amplified_books.py), in batch mode: for each, the
# exit status and the message expected, the pages decoded by giflib and
# showing text where the book has text to show, and the time and peak memory
# within the bounds below.
#   test_amplified_books.sh PAGELUX GIFLIB_DUMP [CASE...]
set -u
pagelux=$1
dump=$2
shift 2
only=("$@")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen LANG=en_US.UTF-8 LC_ALL= LANGUAGE=
python3 "$here/make_amplified_books.py" "$work" || exit 1

# The bounds of every case: 60 s and 1500 MB peak (the budgets keep them far
# below: bench/README.md has the figures); under the sanitizers four times
# the time and eight times the memory. A memory limit of the case's own is
# not applied under the sanitizers (their shadow memory needs more).
seconds_bound=60
memory_bound=1500
sanitized=0
if ldd "$pagelux" 2> /dev/null | grep -q libasan; then
  seconds_bound=240
  memory_bound=12000
  sanitized=1
fi

# Prints the number of pixels that are not the page's background (its most
# common index) in the GIF, or nothing when giflib cannot read it.
ink() {
  "$dump" "$1" 2> /dev/null | awk '/^frame/ {
    delete seen; best = 0; for (i = 7; i <= NF; ++i) if (++seen[$i] > best) best = seen[$i]
    print NF - 6 - best }'
}

one() {  # name book exit message text memory pages
  local name=$1 book=$2 want_exit=$3 message=$4 text=$5 memory=$6 range=$7 out="$work/out/$1"
  mkdir -p "$out"
  local limit=""
  [ "$memory" != "-" ] && [ "$sanitized" -eq 0 ] && limit="ulimit -v $memory;"
  bash -c "$limit exec timeout ${PAGELUX_CASE_TIMEOUT:-$((seconds_bound * 2))} /usr/bin/time -f '%e %M' -o '$out/time' \
    '$pagelux' --convert '$book' --folder '$out' --series p" > "$out/stdout" 2> "$out/stderr"
  local rc=$? problems=()
  [ "$rc" -eq "$want_exit" ] || problems+=("exit $rc, not $want_exit: $(grep -v XDG_RUNTIME "$out/stderr" | tail -2)")
  # What a memory limit makes fail is not checked where the limit is not applied.
  [ -z "$limit" ] && [ "$memory" != "-" ] && message="-"
  if [ "$message" != "-" ] && ! grep -qF -- "$message" "$out/stderr"; then
    problems+=("no \"$message\" in: $(grep -v XDG_RUNTIME "$out/stderr" | tail -2)")
  fi
  local seconds=0 kb=0
  [ -s "$out/time" ] && read -r seconds kb < <(tail -n 1 "$out/time")
  awk -v s="$seconds" -v b="$seconds_bound" 'BEGIN { exit !(s <= b) }' || problems+=("$seconds s")
  awk -v kb="$kb" -v b="$memory_bound" 'BEGIN { exit !(kb / 1024 <= b) }' || problems+=("$((kb / 1024)) MB peak")
  local pages count
  pages=$(find "$out" -name 'p*.gif' | sort)
  count=$(printf '%s\n' "$pages" | grep -c . || true)
  if [ "$text" = "text" ]; then
    [ "$(tail -n 1 "$out/stdout")" = "$count pages written" ] && [ "$count" -ge 2 ] ||
      problems+=("'$(tail -n 1 "$out/stdout")' for $count files")
    local inked=0
    for page in $(printf '%s\n' "$pages" | awk -v n="$count" 'NR <= 3 || NR == n || NR % 97 == 0'); do
      local pixels
      pixels=$(ink "$page")
      if [ -z "$pixels" ]; then
        problems+=("giflib cannot read $(basename "$page")")
      elif [ "$pixels" -gt 20 ]; then
        inked=$((inked + 1))
      fi
    done
    [ "$inked" -gt 0 ] || problems+=("no page shows text")
  elif [ "$want_exit" -ne 0 ] && [ "$count" -ne 0 ]; then
    problems+=("$count page files written for a refused book")
  fi
  if [ "$range" != "-" ] && { [ "$count" -lt "${range%-*}" ] || [ "$count" -gt "${range#*-}" ]; }; then
    problems+=("$count page files, not $range")
  fi
  local said
  said=$(grep -v XDG_RUNTIME "$out/stderr" | grep -c . || true)
  if [ ${#problems[@]} -eq 0 ]; then
    echo "PASS: $name (exit $rc, $seconds s, $((kb / 1024)) MB, $count pages, $said lines on stderr)"
  else
    echo "FAIL: $name: ${problems[*]}"
  fi
  rm -rf "$out"
}
export -f one ink
export pagelux dump work seconds_bound memory_bound sanitized PAGELUX_CASE_TIMEOUT

results=$(while IFS=$'\t' read -r name book want message text memory pages; do
  if [ ${#only[@]} -gt 0 ] && ! printf '%s\n' "${only[@]}" | grep -qxF "$name"; then continue; fi
  printf '%s\0%s\0%s\0%s\0%s\0%s\0%s\0' "$name" "$book" "$want" "$message" "$text" "$memory" "$pages"
done < "$work/cases.tsv" | xargs -0 -n 7 -P 4 bash -c 'one "$@"' _)
echo "$results" | sort
passed=$(echo "$results" | grep -c '^PASS')
failed=$(echo "$results" | grep -c '^FAIL')
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
