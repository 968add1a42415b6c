#!/usr/bin/env bash
# Batch mode's page options on the real binary: device sizes by name, the
# palettes seen through giflib, the CBZ read back with unzip, and the
# command lines it refuses.
#   test_page_options.sh PAGELUX GIFLIB_DUMP
set -u
pagelux=$1
dump=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/xdg"
passed=0 failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
for i in $(seq 1 60); do echo "Строка $i: съешь же ещё этих мягких французских булок, да выпей чаю."; done > "$work/book.txt"

# --size list: every name with its size and a book's body size there, one a line.
list=$("$pagelux" --size list)
if [ "$(echo "$list" | wc -l)" -eq 10 ] && echo "$list" | grep -qx 'eink6-hd *758x1024 *22 pt' \
   && echo "$list" | grep -qx 'qvga *240x320 *12 pt' && echo "$list" | grep -qx 'eink6 *600x800 *18 pt'; then passed=$((passed + 1)); else fail "--size list: $list"; fi

# Rows: series, options, width, height, most distinct pixel values per page.
rows=(
  "eink6|--size eink6 --palette gray16|600|800|16"
  "hvga|--size hvga --palette gray4 --margin 20|320|480|4"
  "bw|--size qvga-landscape --palette bw --hyphenate|320|240|2"
  "crisp|--crisp --spacing 150|240|320|2"
)
for row in "${rows[@]}"; do
  IFS='|' read -r series options width height most <<< "$row"
  # shellcheck disable=SC2086
  if ! "$pagelux" --convert "$work/book.txt" --folder "$work" --series "$series" --cbz $options > "$work/$series.out" 2>/dev/null; then
    fail "$series: exit status"; continue
  fi
  mapfile -t pages < <(ls "$work/$series"[0-9]*.gif | sort)
  ok=1
  for page in "${pages[@]}"; do
    out=$("$dump" "$page") || { ok=0; fail "$series: giflib refuses $page"; break; }
    read -r _ w h _ <<< "$(echo "$out" | head -n 1)"
    distinct=$(echo "$out" | sed -n 2p | cut -d' ' -f7- | tr ' ' '\n' | sort -un | wc -l)
    if [ "$w" != "$width" ] || [ "$h" != "$height" ] || [ "$distinct" -gt "$most" ]; then
      ok=0; fail "$series: $page is ${w}x$h with $distinct values"; break
    fi
  done
  # The book: every page but the closing repeat, in order, byte for byte.
  expected=$(for page in "${pages[@]::${#pages[@]}-1}"; do basename "$page"; done)
  if [ "$(unzip -Z1 "$work/$series.cbz")" != "$expected" ]; then ok=0; fail "$series: book holds $(unzip -Z1 "$work/$series.cbz" | tr '\n' ' ')"; fi
  for name in $expected; do
    cmp -s <(unzip -p "$work/$series.cbz" "$name") "$work/$name" || { ok=0; fail "$series: $name differs in the book"; }
  done
  [ "$(tail -n 2 "$work/$series.out" | head -n 1)" = "$work/$series.cbz" ] || { ok=0; fail "$series: book not reported"; }
  [ $ok -eq 1 ] && passed=$((passed + 1))
done

# Without --cbz no book is written.
"$pagelux" --convert "$work/book.txt" --folder "$work" --series plain > /dev/null 2>&1
if [ -e "$work/plain.cbz" ] || [ ! -s "$work/plain1600.gif" ]; then fail "no --cbz"; else passed=$((passed + 1)); fi

# Refused command lines: exit 2 and the reason; a margin too wide for the page: exit 1.
refused=(
  "2|invalid page size 'tablet'|--size tablet"
  "2|invalid palette 'sepia'|--palette sepia"
  "2|invalid margin 'wide'|--margin wide"
  "2|invalid line spacing '1000'|--spacing 1000"
  "1|The margin must be at least 0 and below 120 pixels|--margin 120"
)
for row in "${refused[@]}"; do
  IFS='|' read -r status message options <<< "$row"
  # shellcheck disable=SC2086
  "$pagelux" --convert "$work/book.txt" --folder "$work" --series refused $options > /dev/null 2> "$work/err.txt"
  rc=$?
  if [ $rc -ne "$status" ] || ! grep -qF "$message" "$work/err.txt" || ls "$work"/refused*.gif > /dev/null 2>&1; then
    fail "$options: exit $rc, $(cat "$work/err.txt")"
  else
    passed=$((passed + 1))
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
