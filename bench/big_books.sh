#!/usr/bin/env bash
# Big books through batch mode: time and peak memory of whole conversions of
# 1, 5, 10 and 20 MB of prose, and of three awkward texts (one unbroken 1 MB
# token, 500,000 empty RTF paragraphs, 200,000 nested RTF groups). Not a test:
# run by hand, it prints a table. The rows of prose should grow linearly.
#   bench/big_books.sh [PAGELUX] [SIZES_MB...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
pagelux=${1:-$root/build/src/app/pagelux}
shift || true
sizes=${*:-1 5 10 20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# Paragraphs of ordinary words, cut to the size asked.
prose() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sys, random
random.seed(7)
words = "the quick brown fox jumps over a lazy dog while readers turn pages of an old book slowly".split()
size, out = int(sys.argv[1]), open(sys.argv[2], "w")
n = 0
while n < size:
    p = " ".join(random.choice(words) for _ in range(random.randint(20, 120))) + ".\n"
    out.write(p)
    n += len(p)
PY
}

run() {  # label file
  local label=$1 file=$2 folder="$work/pages"
  rm -rf "$folder"
  mkdir -p "$folder"
  /usr/bin/time -v "$pagelux" --convert "$file" --folder "$folder" --series p > "$work/out" 2> "$work/time"
  local pages seconds rss
  pages=$(tail -n 1 "$work/out" | cut -d' ' -f1)
  seconds=$(grep 'Elapsed (wall clock)' "$work/time" | awk '{print $NF}' | awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')
  rss=$(grep 'Maximum resident set size' "$work/time" | awk '{print int($NF / 1024)}')
  printf '| %-28s | %8s | %8s | %7s | %10s |\n' "$label" "$(du -m "$file" | cut -f1)" "$pages" "$seconds" "$rss"
}

printf '| %-28s | %8s | %8s | %7s | %10s |\n' "text" "MB" "pages" "seconds" "peak MB"
printf '|%s|%s|%s|%s|%s|\n' "------------------------------" "----------" "----------" "---------" "------------"
for mb in $sizes; do
  prose $((mb * 1000000)) "$work/book$mb.txt"
  run "prose, $mb MB" "$work/book$mb.txt"
  rm -f "$work/book$mb.txt"
done
/usr/bin/python3 -c "import sys; sys.stdout.write('x' * 1000000)" > "$work/token.txt"
run "one unbroken 1 MB token" "$work/token.txt"
/usr/bin/python3 -c "import sys; sys.stdout.write('{\\\\rtf1\\\\ansi ' + '\\\\par ' * 500000 + '}')" > "$work/pars.rtf"
run "500,000 empty paragraphs" "$work/pars.rtf"
/usr/bin/python3 -c "import sys; sys.stdout.write('{\\\\rtf1\\\\ansi ' + '{' * 200000 + 'deep' + '}' * 200000 + '}')" > "$work/nested.rtf"
run "200,000 nested groups" "$work/nested.rtf"
