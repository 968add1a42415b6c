#!/usr/bin/env bash
# Batch mode on inputs from outside: a FIFO with no writer, a device and a
# folder are refused at once with exit 1 (no page written); a file whose name
# is not UTF-8 converts.
set -u
pagelux=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
fail=0
passed=0
check() { # name, condition
  if eval "$2"; then passed=$((passed + 1)); else echo "FAIL: $1"; fail=$((fail + 1)); fi
}
mkfifo "$work/pipe.txt"
mkdir "$work/folder.txt"
# Each refusal must come at once; 20 s ends a conversion that blocks or reads
# for ever.
while IFS='|' read -r name input reason; do
  mkdir "$work/out-$name"
  timeout 20 "$pagelux" --convert "$input" --folder "$work/out-$name" > "$work/out.txt" 2>"$work/err.txt"; rc=$?
  check "$name: exit 1 with the reason" '[ $rc -eq 1 ] && grep -q "$reason" "$work/err.txt"'
  check "$name: no page written" '[ -z "$(ls -A "$work/out-$name")" ]'
done <<LIST
fifo|$work/pipe.txt|It is not a regular file
zero|/dev/zero|It is not a regular file
folder|$work/folder.txt|Is a directory
LIST

name=$(printf "$work/caf\xe9 \xea\xed\xe8\xe3\xe0.txt")
printf 'Line one\nLine two\n' > "$name"
mkdir "$work/out-name"
timeout 60 "$pagelux" --convert "$name" --series page --folder "$work/out-name" > "$work/out.txt" 2>"$work/err.txt"; rc=$?
check "a file name that is not UTF-8 converts" '[ $rc -eq 0 ] && [ -s "$work/out-name/page1600.gif" ]'
[ $rc -eq 0 ] || cat "$work/err.txt"

echo "$passed passed, $fail failed"
[ $fail -eq 0 ]
