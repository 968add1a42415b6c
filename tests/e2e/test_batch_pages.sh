#!/usr/bin/env bash
# Batch mode's page files as a user meets them: refused series names write
# nothing, an empty folder is the current one, two conversions of one series
# never mix and leave no lock file, SIGINT and SIGTERM stop after a page, a
# kill never leaves an undecodable page, series whose names begin with one
# another never touch each other's files, a shorter book over a longer
# series warns of the old pages after it (--replace removes them), and a
# terminal shows a progress line.
#   test_batch_pages.sh PAGELUX PAGE_CHECK
set -u
pagelux=$(realpath "$1")
page_check=$(realpath "$2")
export QT_QPA_PLATFORM=offscreen
source "$(dirname "$0")/checks.sh"

for i in $(seq 1 400); do echo "Line $i: the quick brown fox"; done > "$work/book.txt"
for i in $(seq 1 3000); do echo "Line $i: the quick brown fox"; done > "$work/long.txt"

# Every page file in the folder decodes with giflib.
all_decode() {
  local files=("$1"/*.gif)
  [ -e "${files[0]}" ] || return 0
  "$page_check" --decodes "${files[@]}"
}

# Waits until the folder holds at least N page files.
wait_pages() {
  local folder=$1 n=$2
  for _ in $(seq 400); do
    [ "$(ls "$folder"/*.gif 2>/dev/null | wc -l)" -ge "$n" ] && return 0
    sleep 0.025
  done
  return 1
}

# Refused series names: exit 1, a message, nothing written anywhere.
while IFS='|' read -r label name; do
  dir="$work/names/$label"
  mkdir -p "$dir/sub"
  name=$(printf '%b' "$name")
  "$pagelux" --convert "$work/book.txt" --folder "$dir/sub" --series "$name" > "$dir/out" 2> "$dir/err"
  rc=$?
  check "[ $rc -eq 1 ] && grep -q 'cannot be used' '$dir/err'" "series '$label': exit $rc, $(cat "$dir/err")"
  check "[ -z \"\$(find '$dir' -type f ! -name out ! -name err)\" ]" "series '$label' wrote files"
done <<'EOF'
slash|sub/dir
parent|..
dot|.
escape upwards|../../escaped
newline|two\nlines
escape character|a\033b
EOF

# An empty folder is the current folder.
mkdir -p "$work/here"
(cd "$work/here" && "$pagelux" --convert "$work/book.txt" --series cwd --size 240x2000 > out 2> err)
check "[ -s '$work/here/cwd1600.gif' ] && grep -q '^$work/here/cwd1600.gif\$' '$work/here/out'" \
  "no page in the current folder: $(cat "$work/here/err")"

# Two conversions of one series into one folder: the second is refused at
# once and touches nothing; SIGTERM then stops the first after a page.
mkdir -p "$work/two"
"$pagelux" --convert "$work/book.txt" --folder "$work/two" --series s --delay 100 > "$work/two.out" 2>&1 &
first=$!
bg+=("$first")
wait_pages "$work/two" 1
"$pagelux" --convert "$work/book.txt" --folder "$work/two" --series s > "$work/two2.out" 2>&1
rc=$?
check "[ $rc -eq 1 ] && grep -q 'Another conversion' '$work/two2.out'" "second conversion: exit $rc, $(cat "$work/two2.out")"
kill -TERM "$first"
wait "$first"
rc=$?
check "[ $rc -eq 143 ]" "SIGTERM: exit $rc"
n=$(ls "$work/two"/*.gif | wc -l)
check "grep -Eq 'Stopped, $n pages? written' '$work/two.out'" "SIGTERM report: $(tail -n 1 "$work/two.out") for $n files"
check "[ $n -lt 20 ] && all_decode '$work/two'" "after SIGTERM: $n files"
last=$(ls "$work/two"/*.gif | sort | tail -n 1)
prev=$(ls "$work/two"/*.gif | sort | tail -n 2 | head -n 1)
check "[ $n -lt 2 ] || ! cmp -s '$last' '$prev'" "a stopped conversion wrote a closing repeat page"
check "[ ! -e '$work/two/.s.lock' ]" "the series lock stays after the conversions"

# SIGINT: exit 130.
mkdir -p "$work/int"
"$pagelux" --convert "$work/book.txt" --folder "$work/int" --series i --delay 100 > /dev/null 2>&1 &
pid=$!
bg+=("$pid")
wait_pages "$work/int" 1
kill -INT "$pid"
wait "$pid"
rc=$?
check "[ $rc -eq 130 ]" "SIGINT: exit $rc"

# kill -9 in the middle of a conversion over an earlier good series, again
# and again: every page file stays decodable, and no temporary file stays
# beyond the next conversion.
mkdir -p "$work/kill"
"$pagelux" --convert "$work/long.txt" --folder "$work/kill" --series k --size 240x100 > /dev/null 2>&1
good=$(ls "$work/kill"/*.gif | wc -l)
for trial in 1 2 3 4 5 6; do
  "$pagelux" --convert "$work/long.txt" --folder "$work/kill" --series k --size 240x100 > /dev/null 2>&1 &
  pid=$!
  bg+=("$pid")
  sleep "0.$((trial * 7 % 10 + 2))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  check "all_decode '$work/kill'" "after kill -9, trial $trial"
done
# What a kill while the book or a page was written leaves, for certain.
touch "$work/kill/.k~cbz.AbC123" "$work/kill/.k~1700.gif.AbC123"
"$pagelux" --convert "$work/long.txt" --folder "$work/kill" --series k --size 240x100 > /dev/null 2>&1
check "[ -z \"\$(ls -A '$work/kill' | grep -v '^k[0-9]*\\.gif\$')\" ]" "files left: $(ls -A "$work/kill" | grep -v '^k[0-9]*\.gif$' | head -3)"
check "[ $(ls "$work/kill"/*.gif | wc -l) -ge $good ] && all_decode '$work/kill'" "the series after the kills"

# Series whose names begin with one another, converted into one folder at
# the same time, round after round: each takes only its own leftovers, so
# every conversion succeeds, and nothing but page files stays.
mkdir -p "$work/prefix"
rounds_ok=0
for round in $(seq 1 20); do
  pids=()
  for series in m m1 m16 m160; do
    "$pagelux" --convert "$work/book.txt" --folder "$work/prefix" --series "$series" --size 240x100 \
      > /dev/null 2> "$work/prefix-$series.err" &
    pids+=($!)
  done
  bg+=("${pids[@]}")
  round_ok=1
  for i in 0 1 2 3; do
    wait "${pids[$i]}" || { round_ok=0; echo "round $round: $(cat "$work"/prefix-*.err | head -3)"; }
  done
  rounds_ok=$((rounds_ok + round_ok))
done
check "[ $rounds_ok -eq 20 ]" "prefix series: $rounds_ok of 20 rounds succeeded"
pages=$(ls "$work/prefix" | grep -c '^m[0-9]*\.gif$')
check "[ $pages -gt 200 ] && [ -z \"\$(ls -A '$work/prefix' | grep -v '^m[0-9]*\\.gif\$')\" ] && all_decode '$work/prefix'" \
  "prefix series: $pages pages, left: $(ls -A "$work/prefix" | grep -v '^m[0-9]*\.gif$' | head -3)"

# A shorter book over a longer series: a warning with the count and range of
# the old pages after the new closing page; --replace removes just those,
# and the series that begin with this one's name keep every page.
mkdir -p "$work/stale"
for i in $(seq 1 60); do echo "Line $i: the quick brown fox"; done > "$work/short.txt"
"$pagelux" --convert "$work/book.txt" --folder "$work/stale" --series b > /dev/null 2>&1
long=$(ls "$work/stale" | grep -c '^b[0-9]*\.gif$')
for series in b1 b16; do "$pagelux" --convert "$work/book.txt" --folder "$work/stale" --series "$series" > /dev/null 2>&1; done
others=$(cd "$work/stale" && ls b1[0-9]*.gif | grep -v '^b1[0-9][0-9][0-9]\.gif$' | sort | xargs md5sum)
"$pagelux" --convert "$work/short.txt" --folder "$work/stale" --series b > "$work/stale.out" 2> "$work/stale.err"
rc=$?
short=$(grep -c '\.gif$' "$work/stale.out")
stale=$((long - short))
check "[ $rc -eq 0 ] && [ $stale -gt 0 ] && grep -q \"^pagelux: warning: $stale page files of an earlier conversion are left after the closing page (b$((1600 + short)).gif to b$((1600 + long - 1)).gif); --replace removes them\$\" '$work/stale.err'" \
  "shorter book, $short of $long pages: exit $rc, $(cat "$work/stale.err")"
check "[ -e '$work/stale/b$((1600 + long - 1)).gif' ]" "the warning removed pages"
"$pagelux" --convert "$work/short.txt" --folder "$work/stale" --series b --replace > "$work/replace.out" 2> "$work/replace.err"
rc=$?
left=$(ls "$work/stale" | grep '^b[0-9]*\.gif$' | sed 's/^b//; s/\.gif$//' | awk -v last=$((1600 + short - 1)) '$1 > last && $1 < 10000' | wc -l)
check "[ $rc -eq 0 ] && [ $left -eq 0 ] && grep -q \"^pagelux: Removed $stale page files of an earlier conversion after the closing page (b$((1600 + short)).gif to b$((1600 + long - 1)).gif)\$\" '$work/replace.err'" \
  "--replace: exit $rc, $left later pages left, $(cat "$work/replace.err")"
check "[ \"\$(cd '$work/stale' && ls b1[0-9]*.gif | grep -v '^b1[0-9][0-9][0-9]\\.gif\$' | sort | xargs md5sum)\" = \"\$others\" ]" \
  "--replace touched the series b1 or b16"
check "[ -z \"\$(ls -A '$work/stale' | grep -v '^b[0-9]*\\.gif\$')\" ] && all_decode '$work/stale'" "after --replace: $(ls -A "$work/stale" | head -3)"
"$pagelux" --convert "$work/short.txt" --folder "$work/stale" --series b > /dev/null 2> "$work/again.err"
check "! grep -q 'earlier conversion' '$work/again.err'" "a warning with no later pages: $(cat "$work/again.err")"

# A terminal gets a progress line on standard error; a pipe does not.
mkdir -p "$work/tty"
script -qec "'$pagelux' --convert '$work/book.txt' --folder '$work/tty' --series t --size 240x2000 > /dev/null" \
  /dev/null > "$work/tty.out" 2>&1
check "grep -q 'of 8 pages (100%)' '$work/tty.out'" "progress on a terminal: $(tr '\r' '\n' < "$work/tty.out" | tail -n 2)"
"$pagelux" --convert "$work/book.txt" --folder "$work/tty" --series p --size 240x2000 > /dev/null 2> "$work/pipe.err"
check "! grep -q 'pages (' '$work/pipe.err'" "progress on a pipe"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
