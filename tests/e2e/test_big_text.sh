#!/usr/bin/env bash
# Big texts in batch mode. SIGTERM and SIGINT while a 20 MB text is read and
# laid out end the process within a second, exit 143 or 130, with nothing
# in the folder but what was there. With --whole (the slow label, not in
# every run): a 50 MB text converts at 240 x 320 and at 100 x 100, every
# page file there and the last ones showing text; time and peak memory
# printed.
#   test_big_text.sh PAGELUX GIFLIB_DUMP [--whole]
set -u
pagelux=$(realpath "$1")
dump=$(realpath "$2")
whole=${3:-}
export QT_QPA_PLATFORM=offscreen
source "$(dirname "$0")/checks.sh"

# Paragraphs of ordinary words, to the size asked in MB.
prose() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sys, random
random.seed(7)
words = "the quick brown fox jumps over a lazy dog while readers turn pages of an old book slowly".split()
size, out = int(sys.argv[1]) * 1024 * 1024, open(sys.argv[2], "w")
n = 0
while n < size:
    p = " ".join(random.choice(words) for _ in range(random.randint(20, 120))) + ".\n"
    out.write(p)
    n += len(p)
PY
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The page shows more than its background: some ink.
inked() {
  "$dump" "$1" | awk '/^frame/ { for (i = 7; i <= NF; i++) seen[$i] = 1 } END { n = 0; for (k in seen) n++; exit !(n > 1) }'
}

prose 20 "$work/big.txt"
for signal in TERM INT; do
  folder="$work/stop-$signal"
  mkdir -p "$folder"
  "$pagelux" --convert "$work/big.txt" --folder "$folder" --series b > "$work/$signal.out" 2> "$work/$signal.err" &
  pid=$!
  bg+=("$pid")
  sleep 2
  pages_then=$(find "$folder" -name '*.gif' | wc -l)
  sent=$(now_ms)
  kill -"$signal" "$pid"
  wait "$pid"
  rc=$?
  took=$(($(now_ms) - sent))
  want=$([ "$signal" = TERM ] && echo 143 || echo 130)
  check "[ $rc -eq $want ]" "SIG$signal in the layout: exit $rc"
  check "[ $took -lt 1000 ]" "SIG$signal in the layout: ended $took ms after the signal"
  check "[ $pages_then -eq 0 ] && grep -q '^Stopped, 0 pages written\$' '$work/$signal.out'" \
    "SIG$signal not in the layout ($pages_then pages then): $(tail -n 1 "$work/$signal.out")"
  check "[ -z \"\$(ls -A '$folder')\" ]" "SIG$signal in the layout left files: $(ls -A "$folder")"
  echo "SIG$signal 2 s into the layout of 20 MB: exit $rc $took ms after the signal"
done

if [ "$whole" = --whole ]; then
  prose 50 "$work/huge.txt"
  for size in 240x320 100x100; do
    folder="$work/pages-$size"
    mkdir -p "$folder"
    /usr/bin/time -v "$pagelux" --convert "$work/huge.txt" --folder "$folder" --series h --size "$size" \
      > "$work/$size.out" 2> "$work/$size.time"
    rc=$?
    count=$(find "$folder" -name 'h*.gif' | wc -l)
    check "[ $rc -eq 0 ] && grep -q \"^$count pages written\$\" '$work/$size.out'" \
      "50 MB at $size: exit $rc, $(tail -n 1 "$work/$size.out") for $count files"
    # The last page of text shows ink: the end of the text is there.
    last=$((1600 + count - 2))
    check "inked '$folder/h$last.gif'" "50 MB at $size: page $last is blank"
    seconds=$(grep 'Elapsed (wall clock)' "$work/$size.time" | awk '{print $NF}')
    peak=$(grep 'Maximum resident set size' "$work/$size.time" | awk '{print int($NF / 1024)}')
    echo "50 MB at $size: $count files in $seconds, peak $peak MB"
    rm -rf "$folder"
  done
fi

echo "big texts: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
