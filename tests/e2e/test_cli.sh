#!/usr/bin/env bash
# The command-line encoder: options, exit codes, no partial output, and files
# that giflib (through giflib_dump) decodes back to the expected indices.
set -u
tool=$1
dump=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
passed=0
check() { # name, condition
  if eval "$2"; then passed=$((passed + 1)); else echo "FAIL: $1"; fail=$((fail + 1)); fi
}

# A 3 x 2 P6 picture: red, green, blue / white, black, grey.
printf 'P6\n# comment\n3 2\n255\n' > "$work/in.ppm"
printf '\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff\x00\x00\x00\x80\x80\x80' >> "$work/in.ppm"

"$tool" "$work/in.ppm" "$work/out.gif"; rc=$?
check "plain encode succeeds" '[ $rc -eq 0 ]'
check "output starts with GIF87a" '[ "$(head -c 6 "$work/out.gif")" = GIF87a ]'
check "output ends with the trailer" '[ "$(tail -c 1 "$work/out.gif" | od -An -tx1 | tr -d " ")" = 3b ]'

for r in keep system20 halftone gray4 bw gray256 cube216 optimized optimized-system; do
  for d in none floyd-steinberg burkes; do
    "$tool" --reduction $r --dither $d "$work/in.ppm" "$work/$r-$d.gif"; rc=$?
    check "--reduction $r --dither $d" '[ $rc -eq 0 ] && [ -s "$work/$r-$d.gif" ]'
  done
done
"$tool" --encoder rle --interlaced --palette-bits 2 --reduction optimized "$work/in.ppm" "$work/rle.gif"; rc=$?
check "rle interlaced" '[ $rc -eq 0 ]'
for f in "$work"/*.gif; do
  "$dump" "$f" > "$work/dump.txt" 2>&1; rc=$?
  check "giflib reads $(basename "$f")" '[ $rc -eq 0 ] && grep -q "^frame 3 2 " "$work/dump.txt"'
done
# The cube indexes of red, green, blue, white, black and grey 128.
"$dump" "$work/out.gif" > "$work/dump.txt"
check "cube indexes" 'grep -q "^frame 3 2 colors 256 pixels 180 30 5 215 0 86$" "$work/dump.txt"'
# An 8-bit BMP keeps its own 4-entry table.
printf 'BM\x4e\x00\x00\x00\x00\x00\x00\x00\x46\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x08\x00' > "$work/in.bmp"
printf '\x00\x00\x00\x00\x10\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00' >> "$work/in.bmp"
printf '\x00\x00\x00\x00\xff\x00\x00\x00\x00\xff\x00\x00\x00\x00\xff\x00' >> "$work/in.bmp"
printf '\x02\x03\x00\x00\x00\x01\x00\x00' >> "$work/in.bmp"
"$tool" "$work/in.bmp" "$work/bmp.gif"; rc=$?
"$dump" "$work/bmp.gif" > "$work/dump.txt"
check "8-bit BMP keeps its table and indexes" '[ $rc -eq 0 ] && grep -q "^frame 2 2 colors 4 pixels 0 1 2 3$" "$work/dump.txt"'

"$tool" --reduction nonsense "$work/in.ppm" "$work/x.gif" 2>"$work/err"; rc=$?
check "bad value exits 2" '[ $rc -eq 2 ] && grep -q "invalid value" "$work/err"'
"$tool" --palette-bits 9 "$work/in.ppm" "$work/x.gif" 2>/dev/null; rc=$?
check "palette bits out of range exits 2" '[ $rc -eq 2 ]'
"$tool" --frobnicate "$work/in.ppm" "$work/x.gif" 2>/dev/null; rc=$?
check "unknown option exits 2" '[ $rc -eq 2 ]'
"$tool" "$work/in.ppm" 2>/dev/null; rc=$?
check "missing output exits 2" '[ $rc -eq 2 ]'
"$tool" --help > "$work/help"; rc=$?
check "help exits 0" '[ $rc -eq 0 ] && grep -q "Usage: pagelux-gif" "$work/help"'

"$tool" "$work/missing.ppm" "$work/x.gif" 2>"$work/err"; rc=$?
check "missing input exits 1 with reason" '[ $rc -eq 1 ] && grep -q "No such file" "$work/err" && [ ! -e "$work/x.gif" ]'
head -c 20 "$work/in.ppm" > "$work/short.ppm"
"$tool" "$work/short.ppm" "$work/x.gif" 2>/dev/null; rc=$?
check "truncated input exits 1" '[ $rc -eq 1 ] && [ ! -e "$work/x.gif" ]'
"$tool" "$work/in.ppm" "$work/no/such/dir/x.gif" 2>"$work/err"; rc=$?
check "unwritable output exits 1" '[ $rc -eq 1 ] && grep -q "Cannot create file" "$work/err"'
check "no partial files left" '[ -z "$(ls "$work" | grep part)" ]'

echo "$passed passed, $fail failed"
[ $fail -eq 0 ]
