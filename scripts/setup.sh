#!/usr/bin/env bash
# Installs the Debian packages Pagelux needs when they are missing, then
# configures and builds. Sourced by run.sh and test.sh.
set -euo pipefail

PAGELUX_PACKAGES=(
  build-essential cmake pkg-config
  libzip-dev zlib1g-dev libhyphen-dev hyphen-ru hyphen-en-us unzip
  qt6-base-dev qt6-svg-dev libgl-dev
  libgif-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth fonts-dejavu-core fonts-urw-base35
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  openbox tint2 xdotool x11-utils
  desktop-file-utils appstream man-db dpkg-dev fakeroot
  pandoc
  strace clang llvm libclang-rt-14-dev
  clang-format
  python3-pil time
)

pagelux_install_missing() {
  local missing=()
  for p in "${PAGELUX_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  # env after sudo: sudo would drop a variable set before it.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}"
}

pagelux_build() {
  local dir=$1
  shift
  cmake -S "$PAGELUX_ROOT" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}

# pagelux_build_targets DIR "TARGET..." [CMAKE ARGS...]: only those targets.
pagelux_build_targets() {
  local dir=$1 targets=$2
  shift 2
  cmake -S "$PAGELUX_ROOT" -B "$dir" "$@" >/dev/null
  # shellcheck disable=SC2086
  cmake --build "$dir" -j"$(nproc)" --target $targets
}
