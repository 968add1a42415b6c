#!/usr/bin/env bash
# Batch mode's body size and memory ceiling on the real binary: --font-size
# changes the pages of a text and refuses sizes out of range; under a memory
# ceiling a book too big fails with a clear message and exit status 1,
# leaving no torn or half-written page.
#   test_batch.sh PAGELUX GIFLIB_DUMP
set -u
pagelux=$1
dump=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/xdg"
passed=0 failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
for i in $(seq 1 80); do echo "Line $i of a text that wraps at the page's width and goes on."; done > "$work/text.txt"

convert() {  # series, options...
  local series=$1
  shift
  mkdir -p "$work/$series"
  "$pagelux" --convert "$work/text.txt" --folder "$work/$series" --series p "$@" > "$work/$series.out" 2> "$work/$series.err"
}

# The size asked for changes the pages: more of them at 18 points.
if convert plain && convert large --font-size 18 && convert same --font-size 12; then
  plain=$(ls "$work/plain" | wc -l) large=$(ls "$work/large" | wc -l)
  if [ "$large" -gt "$plain" ] && diff -r "$work/plain" "$work/same" > /dev/null; then
    passed=$((passed + 1))
  else
    fail "--font-size: $plain pages plain, $large at 18 pt; 12 pt the same: $(diff -rq "$work/plain" "$work/same" | wc -l) differ"
  fi
else
  fail "--font-size: exit status"
fi

for bad in 3 145 -1 big 12.5; do
  "$pagelux" --convert "$work/text.txt" --folder "$work" --font-size "$bad" > /dev/null 2> "$work/bad.err"
  rc=$?
  if [ $rc -eq 2 ] && grep -q "invalid font size '$bad' (points, 4 to 144)" "$work/bad.err"; then
    passed=$((passed + 1))
  else
    fail "--font-size $bad: exit $rc, $(cat "$work/bad.err")"
  fi
done

# The memory ceiling: a conversion of a small text must start under it (a
# sanitizer's shadow memory cannot), a text of 8 MB must not fit: it is read
# but cannot be laid out.
ceiling=130000
mkdir -p "$work/small"
if (ulimit -v $ceiling; "$pagelux" --convert "$work/text.txt" --folder "$work/small" --series p > /dev/null 2>&1); then
  /usr/bin/python3 - "$work/big.txt" <<'PY'
import sys, random
random.seed(3)
words = "the quick brown fox jumps over a lazy dog while readers turn pages of an old book slowly".split()
with open(sys.argv[1], "w") as out:
    n = 0
    while n < 8000000:
        p = " ".join(random.choice(words) for _ in range(random.randint(20, 120))) + ".\n"
        out.write(p)
        n += len(p)
PY
  mkdir -p "$work/big"
  (ulimit -v $ceiling; exec "$pagelux" --convert "$work/big.txt" --folder "$work/big" --series p) > "$work/big.out" 2> "$work/big.err"
  rc=$?
  left=$(ls -A "$work/big" | grep -v '\.gif$' | wc -l)
  torn=0
  for page in "$work/big"/p*.gif; do
    [ -e "$page" ] || continue
    "$dump" "$page" > /dev/null || torn=$((torn + 1))
  done
  if [ $rc -eq 1 ] && grep -q "^pagelux: Not enough memory to lay out the document on pages of 240 x 320 pixels" "$work/big.err" \
     && [ "$left" -eq 0 ] && [ $torn -eq 0 ]; then
    passed=$((passed + 1))
  else
    fail "memory ceiling: exit $rc, $left files left over, $torn torn pages, $(grep -v XDG_RUNTIME "$work/big.err" | head -3)"
  fi
else
  echo "SKIP: the program does not start under ulimit -v $ceiling here (a sanitizer build)"
fi

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
