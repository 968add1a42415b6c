#!/usr/bin/env bash
# Books in batch mode: FB2, FB2 in a zip, EPUB, RTF with lists and pictures,
# and HTML, EPUB and Markdown books pandoc makes from one source give pages
# that giflib reads back and that show ink; KOI8-R, cp866 and windows-1251
# copies of one Russian text give the same pages byte for byte; what a book
# leaves out is named once and counted.
set -u
pagelux=$1
dump=$2
fixtures=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
passed=0
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# Converts $1 into folder $2 with series $3 (more options after); checks the
# page count line and that giflib decodes every page, the first with ink.
convert() {
  local file=$1 folder=$2 series=$3
  shift 3
  mkdir -p "$folder"
  "$pagelux" --convert "$file" --folder "$folder" --series "$series" "$@" > "$folder/out.txt" 2> "$folder/err.txt"
  local rc=$?
  if [ $rc -ne 0 ]; then
    fail "$file: pagelux exited $rc: $(grep -v XDG_RUNTIME "$folder/err.txt")"
    return 1
  fi
  local count
  count=$(ls "$folder"/"$series"*.gif 2>/dev/null | wc -l)
  if [ "$(tail -n 1 "$folder/out.txt")" != "$count pages written" ] || [ "$count" -lt 2 ]; then
    fail "$file: '$(tail -n 1 "$folder/out.txt")' for $count files"
    return 1
  fi
  for page in "$folder"/"$series"*.gif; do
    if ! "$dump" "$page" > "$page.dump"; then fail "$file: giflib cannot read $page"; return 1; fi
  done
  local first
  first=$(ls "$folder"/"$series"*.gif | sort | head -n 1)
  if [ "$(tr ' ' '\n' < "$first.dump" | sed -n '/pixels/,$p' | sed 1d | sort -u | wc -l)" -lt 2 ]; then
    fail "$file: the first page is blank"
    return 1
  fi
  passed=$((passed + 1))
}

for book in books/book.fb2 books/book_cp1251.fb2 books/book.fb2.zip books/book.epub rtf/lists_pictures_breaks.rtf; do
  convert "$fixtures/$book" "$work/out-$(basename "$book")" book
done

if command -v pandoc > /dev/null; then
  printf -- '---\ntitle: Pandoc Book\n---\n\n# First Chapter\n\nSome *emphasis* and **strong** words.\n\n# Second Chapter\n\nThe end.\n' > "$work/source.md"
  for format in html epub; do
    pandoc --standalone -o "$work/book.$format" "$work/source.md" && convert "$work/book.$format" "$work/pandoc-$format" book
  done
  convert "$work/source.md" "$work/pandoc-md" book
  # Small caps in justified paragraphs: eight workers give the one-thread
  # road's pages byte for byte.
  printf 'body { padding: 50px; max-width: 36em; }\np { text-align: justify; margin: 0; }\np + p { text-indent: 1.33em; }\n.sc { font-variant: small-caps; }\n@media (max-width: 600px) { body { padding: 1em; } }\n' > "$work/caps.css"
  {
    for chapter in 1 2 3; do
      printf '# Chapter %s\n\n' "$chapter"
      for i in 1 2 3 4 5 6; do
        printf 'Captain island silent sea whale watch sail ship voyage ocean sea. Harpoon sea whale harbour %s whale storm whale sail harbour sea watch ocean ship. Silent silent ocean sea ocean ocean island sea storm.\n\n' "$i"
      done
      printf '[Small caps here]{.sc} and more text follows.\n\n'
    done
  } > "$work/caps.md"
  if pandoc --standalone --css "$work/caps.css" -o "$work/caps.epub" "$work/caps.md" &&
    convert "$work/caps.epub" "$work/caps-1" book --jobs 1 && convert "$work/caps.epub" "$work/caps-8" book --jobs 8; then
    if diff -q <(cd "$work/caps-1" && cat book*.gif) <(cd "$work/caps-8" && cat book*.gif) > /dev/null; then
      passed=$((passed + 1))
    else
      fail "small caps: the pages of eight workers differ from one thread's"
    fi
  fi
else
  echo "SKIP: pandoc is not installed here"
fi

# One text in three code pages: the same pages.
for page in CP1251 KOI8-R CP866; do
  iconv -f UTF-8 -t "$page" "$fixtures/text/russian.txt" > "$work/russian-$page.txt"
  convert "$work/russian-$page.txt" "$work/ru-$page" russian
done
convert "$fixtures/text/russian.txt" "$work/ru-utf8" russian
for page in CP1251 KOI8-R CP866; do
  if diff -r -q -x '*.txt' -x '*.dump' "$work/ru-utf8" "$work/ru-$page" > /dev/null; then
    passed=$((passed + 1))
  else
    fail "$page pages differ from the UTF-8 text's"
  fi
done

# Capitals alone fool the statistics; --encoding sets it right.
printf 'ГЛАВА ПЕРВАЯ\nЁЖ\n' > "$work/caps.txt"
iconv -f UTF-8 -t KOI8-R "$work/caps.txt" > "$work/caps-koi8.txt"
convert "$work/caps.txt" "$work/caps-utf8" caps
convert "$work/caps-koi8.txt" "$work/caps-koi8" caps --encoding koi8-r
if diff -r -q -x '*.txt' -x '*.dump' "$work/caps-utf8" "$work/caps-koi8" > /dev/null; then
  passed=$((passed + 1))
else
  fail "--encoding koi8-r pages differ from the UTF-8 text's"
fi

# A broken book and an unknown encoding are refused with the reason.
printf '<FictionBook><body>' > "$work/bad.fb2"
"$pagelux" --convert "$work/bad.fb2" --folder "$work" > /dev/null 2> "$work/bad.txt"
rc=$?
if [ $rc -eq 1 ] && grep -q "pagelux: Cannot read \"$work/bad.fb2\": not an FB2 book" "$work/bad.txt" && ! ls "$work"/bad*.gif > /dev/null 2>&1; then
  passed=$((passed + 1))
else
  fail "broken FB2: exit $rc, $(cat "$work/bad.txt")"
fi
"$pagelux" --convert "$work/caps.txt" --encoding latin-9 > /dev/null 2> "$work/enc.txt"
rc=$?
if [ $rc -eq 2 ] && grep -q "invalid encoding 'latin-9'" "$work/enc.txt"; then
  passed=$((passed + 1))
else
  fail "unknown encoding: exit $rc, $(cat "$work/enc.txt")"
fi

# What a book leaves out is named once each, counted in a last warning, and
# is no failure: a picture missing (named twice), one that is no picture, one
# outside the book's folder, a stylesheet missing, a font that is no font.
mkdir -p "$work/left/book"
printf 'not a picture' > "$work/left/book/broken.png"
printf 'not a font' > "$work/left/book/broken.ttf"
cat > "$work/left/book/page.html" <<'HTML'
<html><head><link rel="stylesheet" href="gone.css">
<style>@font-face { font-family: Broken; src: url(broken.ttf) } p { font-family: Broken }</style></head>
<body><p>Before the pictures.</p>
<img src="missing.png"><img src="missing.png"><img src="broken.png"><img src="../outside.png">
<p>After them.</p></body></html>
HTML
mkdir -p "$work/left/pages"
"$pagelux" --convert "$work/left/book/page.html" --folder "$work/left/pages" --series l > "$work/left/out.txt" \
  2> "$work/left/err.txt"
rc=$?
named=$(grep -c 'missing.png' "$work/left/err.txt")
if [ $rc -eq 0 ] && [ "$named" -eq 1 ] && grep -q 'broken.png' "$work/left/err.txt" &&
  grep -q 'outside.png' "$work/left/err.txt" && grep -q 'gone.css' "$work/left/err.txt" &&
  grep -q '"broken.ttf" is not a font' "$work/left/err.txt" &&
  [ "$(tail -n 1 "$work/left/err.txt")" = "pagelux: warning: 5 pictures, fonts or stylesheets of the book were left out" ] &&
  grep -q '^2 pages written$' "$work/left/out.txt"; then
  passed=$((passed + 1))
else
  fail "left out: exit $rc, missing.png named $named times: $(cat "$work/left/err.txt") $(cat "$work/left/out.txt")"
fi
# A book that loses nothing ends without that warning.
if [ -z "$(printf '<p>Whole.</p>' > "$work/left/whole.html"; "$pagelux" --convert "$work/left/whole.html" \
  --folder "$work/left/pages" --series w 2>&1 > /dev/null | grep 'left out')" ]; then
  passed=$((passed + 1))
else
  fail "a whole book warned of things left out"
fi

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
