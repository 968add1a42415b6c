#!/usr/bin/env bash
# The real binary under Xvfb: a text of several pages converted in batch
# mode gives pages that giflib reads back and that show every line whole.
set -u
pagelux=$1
check=$2
fixtures=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for i in $(seq 1 45); do echo "Line $i: the quick brown fox"; done > "$work/book.txt"
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24" "$pagelux" --convert "$work/book.txt" --folder "$work" > "$work/out.txt" 2>"$work/err.txt"
rc=$?
cat "$work/err.txt" | grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2
if [ $rc -ne 0 ]; then echo "FAIL: pagelux exited $rc"; echo "0 passed, 1 failed"; exit 1; fi
last=$(tail -n 1 "$work/out.txt")
count=$(ls "$work"/book*.gif | wc -l)
if [ "$last" != "$count pages written" ]; then echo "FAIL: last line '$last' for $count files"; exit 1; fi
"$check" 240 320 45 $(ls "$work"/book*.gif | sort) || exit 1
# RTF files convert in batch mode too, here as 226 x 218 pages.
QT_QPA_PLATFORM=offscreen "$pagelux" --convert "$fixtures/rtf/formatting.rtf" --size 226x218 --folder "$work" \
  --series rtf > "$work/rtf.txt" 2>/dev/null
if [ $? -ne 0 ] || [ "$(tail -n 1 "$work/rtf.txt")" != "2 pages written" ] || [ ! -s "$work/rtf1600.gif" ]; then
  echo "FAIL: RTF batch conversion"; cat "$work/rtf.txt"; echo "0 passed, 1 failed"; exit 1
fi
echo "1 passed, 0 failed"
