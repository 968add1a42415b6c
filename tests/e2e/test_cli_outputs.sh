#!/usr/bin/env bash
# Where pagelux-gif writes: only a regular file is replaced (through a
# temporary file renamed over it); FIFOs, devices and standard output are
# written to directly; a folder is refused; a full disk or a signal leaves no
# partial file. Also the PPM header as the format has it. giflib (through
# giflib_dump) decodes every output.
set -u
tool=$1
dump=$2
work=$(mktemp -d)
cleanup() {
  if [ -n "${mounted:-}" ]; then umount "$work/small" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail=0
passed=0
skipped=0
check() { # name, condition
  if eval "$2"; then passed=$((passed + 1)); else echo "FAIL: $1"; fail=$((fail + 1)); fi
}
skip() { echo "SKIP: $1"; skipped=$((skipped + 1)); }
leftovers() { # folder: anything but the files the test made itself
  ls -A "$1" | grep -v -x -e in.ppm -e big.ppm -e err -e dump.txt -e "$2" | tr '\n' ' '
}
# The cube indexes of red, green, blue, white, black and grey 128.
expected='^frame 3 2 colors 256 pixels 180 30 5 215 0 86$'
raster='\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff\x00\x00\x00\x80\x80\x80'
printf "P6\n3 2\n255\n$raster" > "$work/in.ppm"

# Standard output. Run from the work folder: a tool that took '-' for a file
# name would leave it there, where the check looks (and not in whatever
# folder the test was started from).
(cd "$work" && "$tool" in.ppm - > stdout.gif 2> err); rc=$?
"$dump" "$work/stdout.gif" > "$work/dump.txt" 2>&1
check "'-' writes to standard output" '[ $rc -eq 0 ] && grep -q "$expected" "$work/dump.txt" && [ ! -e "$work/-" ]'

# A FIFO is written to, not replaced.
mkfifo "$work/pipe.gif"
timeout 10 cat "$work/pipe.gif" > "$work/from-pipe.gif" &
reader=$!
timeout 20 "$tool" "$work/in.ppm" "$work/pipe.gif" 2>"$work/err"; rc=$?
# A tool that replaces the FIFO leaves its reader waiting; its timeout ends that.
wait $reader
"$dump" "$work/from-pipe.gif" > "$work/dump.txt" 2>&1
check "a FIFO output stays a FIFO" '[ -p "$work/pipe.gif" ]'
check "the FIFO's reader gets the GIF" '[ $rc -eq 0 ] && grep -q "$expected" "$work/dump.txt"'

# Character devices: twins of /dev/null and /dev/full made here, so a faulty
# tool cannot replace the system's own nodes.
if mknod "$work/null" c 1 3 2>/dev/null && mknod "$work/full" c 1 7 2>/dev/null; then
  "$tool" "$work/in.ppm" "$work/null" 2>"$work/err"; rc=$?
  check "a null device takes the output and stays a device" '[ $rc -eq 0 ] && [ -c "$work/null" ]'
  "$tool" "$work/in.ppm" "$work/full" 2>"$work/err"; rc=$?
  check "a full device stays a device" '[ -c "$work/full" ]'
  check "a full device fails naming the file and the reason" \
    '[ $rc -eq 1 ] && grep -q "Cannot write file \"$work/full\". No space left on device" "$work/err"'
else
  skip "character devices: mknod is not permitted here (not root)"
fi

# A folder is refused and left alone.
mkdir "$work/folder.gif"
"$tool" "$work/in.ppm" "$work/folder.gif" 2>"$work/err"; rc=$?
check "a folder output is refused" '[ $rc -eq 1 ] && grep -q "Is a directory" "$work/err" && [ -d "$work/folder.gif" ]'
check "a refused folder stays empty" '[ -z "$(ls -A "$work/folder.gif")" ]'

# A regular file is replaced whole and keeps its permissions.
echo old > "$work/old.gif"
chmod 640 "$work/old.gif"
"$tool" "$work/in.ppm" "$work/old.gif" 2>"$work/err"; rc=$?
"$dump" "$work/old.gif" > "$work/dump.txt" 2>&1
check "a regular file is replaced" '[ $rc -eq 0 ] && grep -q "$expected" "$work/dump.txt"'
check "a replaced file keeps its permissions" '[ "$(stat -c %a "$work/old.gif")" = 640 ]'
rm -f "$work"/*.gif 2>/dev/null
rm -f "$work/null" "$work/full" "$work/pipe.gif"
check "nothing else is left beside the outputs" '[ -z "$(leftovers "$work" folder.gif)" ]'

# A full disk: a small tmpfs.
mkdir "$work/small"
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=16k tmpfs "$work/small" 2>/dev/null; then
  mounted=1
  # Noise does not compress: the GIF is far larger than the 16 KB disk.
  { printf 'P6\n256 256\n255\n'; head -c $((256 * 256 * 3)) /dev/urandom; } > "$work/big.ppm"
  "$tool" "$work/big.ppm" "$work/small/out.gif" 2>"$work/err"; rc=$?
  check "a full disk fails naming the file and the reason" \
    '[ $rc -eq 1 ] && grep -q "Cannot write file \"$work/small/out.gif\". No space left on device" "$work/err"'
  check "a full disk leaves no file at all" '[ -z "$(ls -A "$work/small")" ]'
  umount "$work/small" && mounted=
else
  skip "full disk: needs root and a tmpfs mount"
fi

# Signals: the call that follows the temporary file's creation (fchmod) is
# held back by strace's delay injection, so the signal lands while the file
# exists. The leak checker cannot run under ptrace: off for these runs.
if command -v strace > /dev/null && strace -o /dev/null true 2>/dev/null; then
  for signal in TERM INT; do
    mkdir "$work/sig$signal"
    ASAN_OPTIONS=detect_leaks=0 strace -o /dev/null -e trace=fchmod -e inject=fchmod:delay_enter=2s "$tool" "$work/in.ppm" \
      "$work/sig$signal/out.gif" 2>/dev/null &
    tracer=$!
    for _ in $(seq 100); do [ -n "$(ls -A "$work/sig$signal")" ] && break; sleep 0.05; done
    child=$(cat /proc/$tracer/task/$tracer/children 2>/dev/null)
    created=$(ls -A "$work/sig$signal")
    [ -n "$child" ] && kill -$signal $child
    { wait $tracer; } 2>/dev/null
    check "SIG$signal during the write: a temporary file existed" '[ -n "$created" ]'
    check "SIG$signal removes the temporary file" '[ -z "$(ls -A "$work/sig$signal")" ]'
  done
  # SIGKILL cannot be caught: the hidden, unique temporary stays, and a later
  # run is not confused by it.
  mkdir "$work/sigKILL"
  ASAN_OPTIONS=detect_leaks=0 strace -o /dev/null -e trace=fchmod -e inject=fchmod:delay_enter=2s "$tool" "$work/in.ppm" \
    "$work/sigKILL/out.gif" 2>/dev/null &
  tracer=$!
  for _ in $(seq 100); do [ -n "$(ls -A "$work/sigKILL")" ] && break; sleep 0.05; done
  child=$(cat /proc/$tracer/task/$tracer/children 2>/dev/null)
  [ -n "$child" ] && kill -KILL $child
  { wait $tracer; } 2>/dev/null
  stale=$(ls -A "$work/sigKILL")
  check "after SIGKILL only a hidden temporary is left" '[ -n "$stale" ] && [ "${stale#.out.gif.}" != "$stale" ]'
  "$tool" "$work/in.ppm" "$work/sigKILL/out.gif" 2>"$work/err"; rc=$?
  "$dump" "$work/sigKILL/out.gif" > "$work/dump.txt" 2>&1
  check "a run after a SIGKILL writes its file" '[ $rc -eq 0 ] && grep -q "$expected" "$work/dump.txt"'
else
  skip "signals: strace is missing or cannot trace here"
fi

# PPM headers as the format has them: leading zeros, comments between any two
# tokens and before the raster's white-space byte, CR line ends.
while IFS='|' read -r name header; do
  printf "$header$raster" > "$work/$name.ppm"
  "$tool" "$work/$name.ppm" "$work/$name.gif" 2>"$work/err"; rc=$?
  "$dump" "$work/$name.gif" > "$work/dump.txt" 2>&1
  check "PPM header: $name" '[ $rc -eq 0 ] && grep -q "$expected" "$work/dump.txt"'
done <<'EOF'
leading zeros|P6\n0003 0002\n0255\n
many leading zeros|P6\n0000000003 000000000002\n000000000000255\n
comment after the magic|P6#made by hand\n3 2\n255\n
comments between numbers|P6\n3#width\n2 # height\n#\n255\n
comment after the maxval|P6\n3 2\n255#the raster follows\n
CR line ends|P6\r3\r2\r255\r
one space each|P6 3 2 255 
EOF
while IFS='|' read -r name header; do
  printf "$header$raster" > "$work/$name.ppm"
  "$tool" "$work/$name.ppm" "$work/$name.gif" 2>"$work/err"; rc=$?
  check "PPM header refused: $name" '[ $rc -eq 1 ] && [ ! -e "$work/$name.gif" ]'
done <<'EOF'
no maxval|P6\n3 2\n
16-bit samples|P6\n3 2\n65535\n
no white space before the raster|P6\n3 2\n255
too wide|P6\n65536 1\n255\n
too many pixels|P6\n20000 20000\n255\n
EOF

echo "$passed passed, $fail failed, $skipped skipped"
[ $fail -eq 0 ]
