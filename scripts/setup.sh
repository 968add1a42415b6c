#!/usr/bin/env bash
# Installs the Debian packages Pagelux needs when they are missing, then
# configures and builds. Sourced by run.sh and test.sh.
set -euo pipefail

PAGELUX_PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev
  libgif-dev libgtest-dev googletest libbenchmark-dev
  xvfb xauth fonts-dejavu-core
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
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

pagelux_build() {
  local dir=$1
  shift
  cmake -S "$PAGELUX_ROOT" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}
