#!/usr/bin/env bash
# The Debian package installed into a fresh Debian 12 (debootstrap) with what
# apt pulls in for it, Recommends too, as a user installs it: then batch
# conversions of an EPUB, an FB2, a text with --hyphenate and a CBZ of the
# pages run there, and giflib (on this machine) reads every page.
#   test_debian_chroot.sh BUILD_DIR FIXTURES PAGE_CHECK SANITIZED
# A fresh system takes minutes and Debian's mirror, more than CI's time
# allows: the test runs when PAGELUX_CHROOT_TEST=1 asks for it, else it is
# skipped (77) saying so. The base system is kept under BUILD_DIR
# (debian12-chroot/), with apt's downloads, so a second run is quick; every
# run installs into a fresh copy of it.
set -u
build=$1
fixtures=$2
page_check=$3
sanitized=$4
mirror=${PAGELUX_DEBIAN_MIRROR:-http://deb.debian.org/debian}
skip() { echo "SKIP: $1"; exit 77; }

[ "${PAGELUX_CHROOT_TEST:-}" = 1 ] ||
  skip "a fresh Debian 12 chroot takes several minutes and Debian's mirror; set PAGELUX_CHROOT_TEST=1 to run it"
[ "$sanitized" = 1 ] && skip "a sanitised build is no package for a user's system"
[ "$(id -u)" -eq 0 ] || skip "debootstrap and chroot need root"
command -v debootstrap > /dev/null || skip "debootstrap is not installed"
command -v cpack > /dev/null || skip "cpack is not installed"

cache=$build/debian12-chroot
mkdir -p "$cache/archives/partial"
base=$cache/base.tar
if [ ! -s "$base" ]; then
  echo "Making a Debian 12 base system (debootstrap, once)..."
  rm -rf "$cache/base"
  debootstrap --variant=minbase bookworm "$cache/base" "$mirror" > "$cache/debootstrap.log" 2>&1 ||
    { tail -20 "$cache/debootstrap.log"; echo "FAIL: debootstrap"; exit 1; }
  tar -C "$cache/base" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf "$cache/base"
fi

root=$(mktemp -d "$cache/root.XXXXXX")
mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" 2>/dev/null; done
  # Only once nothing is mounted inside it any more.
  if ! grep -q " $root/" /proc/mounts; then rm -rf "$root"; fi
}
trap cleanup EXIT
tar -C "$root" -xf "$base"
mount --bind "$cache/archives" "$root/var/cache/apt/archives" && mounted+=("$root/var/cache/apt/archives")
mount -t proc proc "$root/proc" && mounted+=("$root/proc")
cp /etc/resolv.conf "$root/etc/resolv.conf"
echo "deb $mirror bookworm main" > "$root/etc/apt/sources.list"

passed=0
failed=0
check() { # name, condition
  if eval "$2"; then passed=$((passed + 1)); else echo "FAIL: $1"; failed=$((failed + 1)); fi
}
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "$@"; }

(cd "$build" && cpack -G DEB -B "$root/tmp/package" > "$root/tmp/cpack.log" 2>&1)
deb=$(cd "$root/tmp/package" && ls ./*.deb 2>/dev/null | head -n 1)
check "cpack builds the package" '[ -n "$deb" ]'
[ -n "$deb" ] || exit 1
in_root apt-get update -qq > "$root/tmp/apt.log" 2>&1
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "/tmp/package/${deb#./}" >> "$root/tmp/apt.log" 2>&1
check "apt installs the package and what it needs" '[ $? -eq 0 ] || { tail -20 "$root/tmp/apt.log"; false; }'
for package in hyphen-ru hyphen-en-us qt6-image-formats-plugins; do
  check "apt brings the recommended $package" 'in_root dpkg-query -W -f="\${Status}" $package | grep -q "install ok installed"'
done

mkdir -p "$root/tmp/in"
cp "$fixtures/books/book.epub" "$fixtures/books/book.fb2" "$fixtures/text/russian.txt" "$root/tmp/in/"
convert() { # name, input, options...
  local name=$1 input=$2
  shift 2
  mkdir -p "$root/tmp/out/$name"
  in_root pagelux --convert "/tmp/in/$input" --folder "/tmp/out/$name" --series "$name" "$@" \
    > "$root/tmp/out/$name.log" 2>&1
  local status=$?
  check "pagelux --convert $input $* in the new system" '[ $status -eq 0 ] || { cat "$root/tmp/out/$name.log"; false; }'
  local pages=("$root/tmp/out/$name/$name"*.gif)
  check "$input: at least two pages, each read by giflib" \
    '[ ${#pages[@]} -ge 2 ] && [ -s "${pages[0]}" ] && "$page_check" --decodes "${pages[@]}" > /dev/null'
}
convert epub book.epub
convert fb2 book.fb2
convert hyphenated russian.txt --hyphenate --size 120x160
convert book russian.txt --cbz
check "--cbz writes the book of the pages" '[ -s "$root/tmp/out/book/book.cbz" ] && unzip -tq "$root/tmp/out/book/book.cbz" > /dev/null'

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
