#!/usr/bin/env bash
# Big books through batch mode: time and peak memory of whole conversions of
# 1, 5, 10 and 20 MB of prose as text, and as HTML, Markdown and FB2 books
# of the same paragraphs, and of three awkward texts (one unbroken 1 MB
# token, 500,000 empty RTF paragraphs, 200,000 nested RTF groups). Not a test:
# run by hand, it prints a table. The rows of each kind should grow linearly.
# bench/hostile_books.sh has the hostile books.
#   bench/big_books.sh [PAGELUX] [SIZES_MB...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
pagelux=${1:-$root/build/src/app/pagelux}
shift || true
sizes=${*:-1 5 10 20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen LANG=en_US.UTF-8 LC_ALL= LANGUAGE=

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
# The same paragraphs as a book of the kind: html, md or fb2.
as_book() {
  /usr/bin/python3 - "$1" "$2" "$3" <<'PY'
import sys
kind, source, out = sys.argv[1], open(sys.argv[2]).read().splitlines(), open(sys.argv[3], "w")
if kind == "html":
    out.write("<html><head><style>p { text-indent: 1em } p + p { margin-top: 0 }</style></head><body>")
    out.write("".join(f"<h2>Chapter {i}</h2>" * (i % 40 == 0) + f"<p>{p}</p>\n" for i, p in enumerate(source)))
    out.write("</body></html>")
elif kind == "md":
    out.write("".join(f"## Chapter {i}\n\n" * (i % 40 == 0) + p + "\n\n" for i, p in enumerate(source)))
else:
    out.write("<?xml version='1.0' encoding='utf-8'?><FictionBook><description><title-info><book-title>B"
              "</book-title></title-info></description><body><section>")
    out.write("".join("</section><section>" * (i % 40 == 0 and i > 0) + f"<p>{p}</p>\n" for i, p in enumerate(source)))
    out.write("</section></body></FictionBook>")
PY
}

for mb in $sizes; do
  prose $((mb * 1000000)) "$work/book$mb.txt"
  run "prose, $mb MB" "$work/book$mb.txt"
  for kind in html md fb2; do
    as_book "$kind" "$work/book$mb.txt" "$work/book$mb.$kind"
    run "prose as $kind, $mb MB" "$work/book$mb.$kind"
    rm -f "$work/book$mb.$kind"
  done
  rm -f "$work/book$mb.txt"
done
/usr/bin/python3 -c "import sys; sys.stdout.write('x' * 1000000)" > "$work/token.txt"
run "one unbroken 1 MB token" "$work/token.txt"
/usr/bin/python3 -c "import sys; sys.stdout.write('{\\\\rtf1\\\\ansi ' + '\\\\par ' * 500000 + '}')" > "$work/pars.rtf"
run "500,000 empty paragraphs" "$work/pars.rtf"
/usr/bin/python3 -c "import sys; sys.stdout.write('{\\\\rtf1\\\\ansi ' + '{' * 200000 + 'deep' + '}' * 200000 + '}')" > "$work/nested.rtf"
run "200,000 nested groups" "$work/nested.rtf"
