#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs:
# the programs, a valid desktop entry and AppStream file, the icon in every
# hicolor size, manual pages that man renders, and a Debian package that
# declares its dependencies. A missing checker skips its check, saying why.
# Usage: test_install.sh BUILD_DIR
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/usr
passed=0
failed=0
skipped=0
check() { # name, condition
  if eval "$2"; then passed=$((passed + 1)); else echo "FAIL: $1"; failed=$((failed + 1)); fi
}
skip() { echo "SKIP: $1"; skipped=$((skipped + 1)); }

cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1
check "cmake --install succeeds" '[ $? -eq 0 ]'
for f in bin/pagelux bin/pagelux-gif; do check "$f is an installed program" '[ -x "$prefix/$f" ]'; done
for f in share/applications/pagelux.desktop share/metainfo/org.pagelux.Pagelux.metainfo.xml \
         share/man/man1/pagelux.1.gz share/man/man1/pagelux-gif.1.gz share/icons/hicolor/scalable/apps/pagelux.svg; do
  check "$f is installed" '[ -s "$prefix/$f" ]'
done
for size in 16 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/pagelux.png
  # A PNG's width and height stand at bytes 16 to 23 of its header.
  check "icon ${size}x${size} is a PNG of that size" \
    '[ "$(head -c 8 "$png" | od -An -tx1 | tr -d " ")" = 89504e470d0a1a0a ] && [ "$(od -An -tu4 --endian=big -j16 -N8 "$png" | tr -s " ")" = " $size $size" ]'
done
check "the installed program runs" '"$prefix/bin/pagelux" --version | grep -q "^pagelux "'
check "the icon the desktop entry names is installed" \
  'grep -q "^Icon=pagelux$" "$prefix/share/applications/pagelux.desktop"'
check "the desktop entry offers text and RTF" \
  'grep -q "^MimeType=text/plain;text/rtf;.*application/epub+zip;" "$prefix/share/applications/pagelux.desktop"'

if command -v desktop-file-validate > /dev/null; then
  check "desktop-file-validate" 'desktop-file-validate "$prefix/share/applications/pagelux.desktop"'
else skip "desktop-file-validate is not installed (desktop-file-utils)"; fi
if command -v appstreamcli > /dev/null; then
  check "appstreamcli validate" 'appstreamcli validate --no-net "$prefix/share/metainfo/org.pagelux.Pagelux.metainfo.xml" > "$work/as.log" 2>&1 || { cat "$work/as.log"; false; }'
else skip "appstreamcli is not installed (appstream)"; fi
if command -v man > /dev/null; then
  for page in pagelux pagelux-gif; do
    MANWIDTH=80 man -l -P cat "$prefix/share/man/man1/$page.1.gz" > "$work/$page.txt" 2> "$work/$page.err"
    check "man renders $page(1)" \
      '[ ! -s "$work/$page.err" ] && grep -q "^NAME" "$work/$page.txt" && grep -q "^OPTIONS" "$work/$page.txt" && grep -q -- "--version" "$work/$page.txt"'
  done
else skip "man is not installed (man-db)"; fi

if command -v cpack > /dev/null && command -v dpkg-deb > /dev/null && command -v dpkg-shlibdeps > /dev/null; then
  (cd "$build" && cpack -G DEB -B "$work/package" > "$work/cpack.log" 2>&1)
  deb=$(ls "$work"/package/*.deb 2>/dev/null | head -n 1)
  check "cpack -G DEB builds a package" '[ -n "$deb" ] || { tail -20 "$work/cpack.log"; false; }'
  if [ -n "$deb" ]; then
    depends=$(dpkg-deb -f "$deb" Depends)
    for dependency in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins fonts-dejavu-core; do
      check "the package depends on $dependency" 'echo "$depends" | grep -q "$dependency"'
    done
    for dependency in libzip4 libhyphen0 libqt6svg6; do
      check "the package depends on $dependency" 'echo "$depends" | grep -q "$dependency"'
    done
    recommends=$(dpkg-deb -f "$deb" Recommends)
    for recommended in hyphen-ru hyphen-en-us qt6-image-formats-plugins; do
      check "the package recommends $recommended" 'echo "$recommends" | grep -q "$recommended"'
    done
    description=$(dpkg-deb -f "$deb" Description)
    for format in FB2 EPUB HTML Markdown RTF; do
      check "the description names $format" 'echo "$description" | grep -q "$format"'
    done
    dpkg-deb -c "$deb" > "$work/contents.txt"
    for f in usr/bin/pagelux usr/bin/pagelux-gif usr/share/applications/pagelux.desktop usr/share/man/man1/pagelux.1.gz; do
      check "the package holds $f" 'grep -q "\./$f$" "$work/contents.txt"'
    done
  fi
else skip "cpack, dpkg-deb or dpkg-shlibdeps is not installed (cmake, dpkg-dev)"; fi

echo "$passed passed, $failed failed, $skipped skipped"
[ $failed -eq 0 ]
