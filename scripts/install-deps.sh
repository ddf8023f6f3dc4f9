#!/usr/bin/env bash
# Installs the Debian packages the engine and its tests need (only the missing ones).
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config python3 bc
  libgtest-dev libgmock-dev libbenchmark-dev
  libpcre2-dev libssl-dev
  libx11-dev libx11-xcb-dev libxcb1-dev libxtst-dev libxi-dev libxfixes-dev libxext-dev libxres-dev libxrandr-dev
  xvfb openbox xterm x11-utils x11-xserver-utils xdotool fonts-dejavu-core ccache
  dpkg-dev
  clang libclang-rt-14-dev
  libxdamage-dev
  libpng-dev
  libjpeg-dev
  python3-pil
  libtesseract-dev tesseract-ocr-eng
  libcurl4-openssl-dev
  tinyproxy openssl curl
  xclip
  qt6-base-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
