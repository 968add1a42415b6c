#!/usr/bin/env bash
# pagelux's command line, one row per case: the exit status (0 done, 1
# refused or failed, 2 a wrong command line), what standard output and
# standard error say, and that a wrong command line never starts a window.
# Usage: test_pagelux_cli.sh PAGELUX PAGELUX-GIF GIFLIB_DUMP
set -u
pagelux=$1
gif_tool=$2
dump=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf 'A short text of one page.\n' > book.txt
printf 'GIF89a\x01\x00\x01\x00\x80\x00\x00' > picture.gif
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR' > picture.png
mkdir pages
passed=0
failed=0

# row NAME STATUS STDOUT-PATTERN STDERR-PATTERN -- ARGUMENTS...
# Patterns are grep -E expressions; "" means not looked at. Every run is
# English, without XDG_RUNTIME_DIR, and on the offscreen platform.
row() {
  local name=$1 status=$2 out=$3 err=$4
  shift 5
  env -u XDG_RUNTIME_DIR -u LANGUAGE -u LC_ALL LANG=en_US.UTF-8 QT_QPA_PLATFORM=offscreen \
    "$pagelux" "$@" > out.txt 2> err.txt
  local rc=$? ok=1
  [ $rc -eq "$status" ] || ok=0
  [ -z "$out" ] || grep -Eq -- "$out" out.txt || ok=0
  [ -z "$err" ] || grep -Eq -- "$err" err.txt || ok=0
  # Qt's own platform chatter never reaches a batch user.
  grep -Eq 'propagateSizeHints|QStandardPaths|This plugin' err.txt && ok=0
  if [ $ok -eq 1 ]; then passed=$((passed + 1)); else
    failed=$((failed + 1))
    echo "FAIL: $name (exit $rc, expected $status)"; sed 's/^/  out: /' out.txt | head -5; sed 's/^/  err: /' err.txt | head -5
  fi
}

#   name                         status stdout                 stderr                          arguments
row "--version"                  0 '^pagelux [0-9]+\.[0-9]+$' ''                                -- --version
row "-V"                         0 '^pagelux [0-9]+\.[0-9]+$' ''                                -- -V
row "--help"                     0 'Usage:'                    ''                                -- --help
row "-h"                         0 'Usage:'                    ''                                -- -h
row "-v is unknown"              2 ''                          'unknown option -v'               -- -v
row "unknown long option"        2 ''                          'unknown option --bogus'          -- --bogus
row "unknown option after FILE"  2 ''                          'unknown option --x'              -- book.txt --x
row "two files"                  2 ''                          'only one file'                   -- book.txt other.txt
row "convert without FILE"       2 ''                          'needs a FILE'                    -- --convert
row "unknown batch option"       2 ''                          'unknown option --speed'          -- --convert book.txt --speed 3
row "missing value"              2 ''                          '--size needs a value'            -- --convert book.txt --size
row "delay not a number"         2 ''                          "invalid pause 'abc'"             -- --convert book.txt --delay abc
row "delay 1.5 not whole"        2 ''                          "invalid pause"                   -- --convert book.txt --delay 1.5
row "delay below 0"              2 ''                          'out of range'                    -- --convert book.txt --delay -5
row "delay above a minute"       2 ''                          'out of range'                    -- --convert book.txt --delay 60001
row "delay of a minute parses"   1 ''                          'No such file'                    -- --convert missing.txt --delay 60000
row "size without height"        2 ''                          "invalid page size '300x'"        -- --convert book.txt --size 300x
row "size words"                 2 ''                          'invalid page size'               -- --convert book.txt --size big
row "size 30*20"                 2 ''                          'invalid page size'               -- --convert book.txt --size '30*20'
row "size 0 wide"                1 ''                          'from 1 to 65535'                 -- --convert book.txt --size 0x20
row "size too high"              1 ''                          'from 1 to 65535'                 -- --convert book.txt --size 30x70000
row "size far too high"          1 ''                          'from 1 to 65535'                 -- --convert book.txt --size 99999999999x20
row "series with a slash"        1 ''                          'series name "a/b"'               -- --convert book.txt --series a/b
row "series .."                  1 ''                          'series name'                     -- --convert book.txt --series ..
row "missing file"               1 ''                          'Cannot open file .*No such file' -- --convert missing.txt
row "GIF refused"                1 ''                          'It is a GIF image'               -- --convert picture.gif
row "PNG refused"                1 ''                          'It is a PNG image'               -- --convert picture.png
row "binary refused"             1 ''                          'It is a program'                 -- --convert "$pagelux" --folder pages
row "missing folder"             1 ''                          'Cannot write pages into the folder ".*/nowhere/deep"\. No such file' -- --convert book.txt --folder nowhere/deep
row "language not known"         2 ''                          "invalid language 'de'"           -- --lang de --help
row "language needs a value"     2 ''                          '--lang needs a value'            -- --lang
row "Russian messages"           2 ''                          'неизвестный параметр --bogus'    -- --lang ru --bogus
row "Russian help"               0 'Использование'             ''                                -- --help --lang ru
row "Russian reason"             1 ''                          'Не удаётся открыть файл «missing.txt»\. [^A-Za-z]+$' -- --lang ru --convert missing.txt
row "Russian page folder"        1 ''                          'в папку «.*/nowhere/deep»\. [^A-Za-z]+$' -- --lang ru --convert book.txt --folder nowhere/deep
row "Russian refusal"            1 ''                          'Это изображение GIF, а не текст' -- --lang ru --convert picture.gif
row "Russian size"               1 ''                          'Страницы размером 0 x 20 не создать' -- --lang ru --convert book.txt --size 0x20
row "capital X"                  0 ' pages written$'          ''                                -- --convert book.txt --size 30X20 --series cap --folder pages
row "spaces around"              0 ' pages written$'          ''                                -- --convert book.txt --size ' 31 x 21 ' --series spaced --folder pages
row "lang after the file"        0 '^2 pages written$'         ''                                -- --convert book.txt --lang en --series lang --folder pages
row "-- before a file name"      0 'pages written$'            ''                                -- --convert --folder pages --series dash -- book.txt

check() { # name, condition
  if eval "$2"; then passed=$((passed + 1)); else echo "FAIL: $1"; failed=$((failed + 1)); fi
}

# English under a Russian locale: the system's reason in English too.
env -u LANGUAGE -u LC_ALL LANG=ru_RU.UTF-8 QT_QPA_PLATFORM=offscreen "$pagelux" --lang en --convert missing.txt \
  > out.txt 2> err.txt
check "--lang en under a Russian locale" \
  'grep -qx "pagelux: Cannot open file \"missing.txt\". No such file or directory." err.txt'

# Standard output that cannot be written is an error, whatever prints there.
for args in "--convert book.txt --series full --folder pages" "--help" "--version" "--size list"; do
  env LANG=en_US.UTF-8 QT_QPA_PLATFORM=offscreen "$pagelux" $args > /dev/full 2> err.txt
  rc=$?
  check "'$args' > /dev/full: exit 1, saying why (exit $rc)" \
    '[ $rc -eq 1 ] && grep -qx "pagelux: Cannot write to standard output. No space left on device." err.txt'
done
env LANG=en_US.UTF-8 QT_QPA_PLATFORM=offscreen "$pagelux" --lang ru --help > /dev/full 2> err.txt
rc=$?
check "a full standard output in Russian" '[ $rc -eq 1 ] && grep -q "Не удаётся писать в стандартный вывод" err.txt'
env LANG=en_US.UTF-8 QT_QPA_PLATFORM=offscreen "$pagelux" --convert book.txt --series closed --folder pages >&- 2> err.txt
rc=$?
check "a closed standard output: exit 1" '[ $rc -eq 1 ] && grep -q "Cannot write to standard output" err.txt'

check "30X20 pages are 30 x 20" '"$dump" pages/cap1600.gif | grep -q "^frame 30 20 "'
check "spaced size pages are 31 x 21" '"$dump" pages/spaced1600.gif | grep -q "^frame 31 21 "'

# A wrong command line or a question about the program starts no window:
# with the X platform and no display, making one would abort.
for args in "--bogus" "-v" "--version" "--help" "--convert" "--convert book.txt --delay -1"; do
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$pagelux" $args > /dev/null 2>&1
  rc=$?
  check "no window for '$args' (exit $rc)" '[ $rc -eq 0 ] || [ $rc -eq 2 ]'
done

# On a real X display too, batch mode prints its pages and nothing of Qt's.
if command -v xvfb-run > /dev/null; then
  env -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM LANG=en_US.UTF-8 xvfb-run -a -s "-screen 0 800x600x24" \
    "$pagelux" --convert book.txt --series xcb --folder pages > out.txt 2> err.txt
  rc=$?
  check "batch mode under Xvfb: exit 0, nothing on standard error" \
    '[ $rc -eq 0 ] && [ ! -s err.txt ] && grep -q "pages written" out.txt || { cat err.txt; false; }'
fi

# pagelux-gif's version.
for v in --version -V; do
  out=$("$gif_tool" $v); rc=$?
  check "pagelux-gif $v" '[ $rc -eq 0 ] && echo "$out" | grep -Eq "^pagelux-gif [0-9]+\.[0-9]+$"'
done

# Every option is in the help.
help=$("$pagelux" --help)
for option in --convert --size --series --folder --delay --lang --screenshots --help --version -V -h; do
  check "--help lists $option" 'echo "$help" | grep -q -- "$option"'
done

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
